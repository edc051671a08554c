#pragma once
#include "frame/handlers.h"

inline constexpr const char* Start_up_message = "Please download Mnist-10 database, see \"Operations_manual.pdf\"";

// Runs once, before the window is first shown.
void FormCreate(Program& p);
void Stop_buttonClick(Program& p);
