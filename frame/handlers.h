#pragma once
// The form's event handlers. Each stage is called directly and returns when it
// has ended; the Qt form binds its buttons and its paint box to these.
#include "frame/program.h"

void FormCreate(Program& p);
void Start_buttonClick(Program& p);
void Stop_buttonClick(Program& p);

void Load_mnist_buttonClick(Program& p);
void Load_Tpattern_buttonClick(Program& p);
void View_trainClick(Program& p);
void View_testClick(Program& p);
void PaintBox3Paint(Program& p);

void Setting_Array_W1Click(Program& p);
void Fh_activ_fun_parametersClick(Program& p);
void EpochTrainingClick(Program& p);
void BackPropagationClick(Program& p);
void Algorithm_3Click(Program& p);
void Algorithm_2Click(Program& p);
void Algorithm_1Click(Program& p);
// The fourth test, row by row: quorbel-run's, which runs it after the window's
// run; no button of the window starts it.
void Algorithm_4_test(Program& p);
