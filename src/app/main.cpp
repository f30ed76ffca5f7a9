/*
 * Entry point: passes the arguments to RunApplication and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return shosei::RunApplication(argc, argv);
}
