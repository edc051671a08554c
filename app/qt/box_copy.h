#pragma once
// Ctrl+C in a box copies its title, text and buttons to the clipboard, laid out
// as the Windows boxes copy theirs: a user can paste what a box said, and a
// script driving the window can read it.
#include <QMessageBox>

void Copy_on_ctrl_c(QMessageBox& box);
