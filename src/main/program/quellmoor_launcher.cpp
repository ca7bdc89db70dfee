#include "main/entry.h"
#include "platform/process.h"

// Ended, not returned from: a return would run the libraries' exit-time clean-up under the
// worker and hub threads that closing the launcher leaves running.
int main(int argc, char** argv) { qlm::platform::end_process(qlm::main::run_launcher(argc, argv)); }
