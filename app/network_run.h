#pragma once
// A network loaded from a file, tested as Start tests a trained one.
#include "frame/program.h"

// Start without training: the network is already in the state (Install_network
// in app/record/network_file.h). Loads MNIST when it is pending, runs the selected tests
// and shows the total time, with the labels and buttons of a run.
void Start_with_installed_network(Program& p);
