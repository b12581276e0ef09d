// The Halyx program: hands the command line to the application library, which
// owns the window, the event loop and everything else.
#include "halyx_main.h"

int main(int argc, char* argv[]) {
    return halyxMain(argc, argv);
}
