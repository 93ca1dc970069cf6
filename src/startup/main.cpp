/*
 * Program entry point; it hands the whole run to tavomi::runMain and returns its status.
 */
#include "startup/startup.h"

int main(int argc, char** argv) {
    return tavomi::runMain(argc, argv);
}
