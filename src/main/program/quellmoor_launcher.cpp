#include "main/entry.h"

int main(int argc, char** argv) { return qlm::main::run_launcher(argc, argv); }
