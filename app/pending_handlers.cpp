// Temporary: handlers whose stages are still being written.
#include "app/handlers.h"
void Start_buttonClick(Program&) {}
void Load_mnist_buttonClick(Program&) {}
void Load_Tpattern_buttonClick(Program&) {}
void View_trainClick(Program&) {}
void View_testClick(Program&) {}
void PaintBox3Paint(Program&) {}
void Setting_Array_W1Click(Program&) {}
void Fh_activ_fun_parametersClick(Program&) {}
void EpochTrainingClick(Program&) {}
void BackPropagationClick(Program&) {}
void Algorithm_3Click(Program&) {}
void Algorithm_2Click(Program&) {}
void Algorithm_1Click(Program&) {}
