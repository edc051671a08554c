// Temporary: handlers whose stages are still being written.
#include "app/handlers.h"
void Load_mnist_buttonClick(Program&) {}
void Load_Tpattern_buttonClick(Program&) {}
void View_trainClick(Program&) {}
void View_testClick(Program&) {}
void PaintBox3Paint(Program&) {}
