#include "Entry.h"

// The launcher passes: server address, port, movie flag, area number.
int main(int argc, char** argv) {
    return MarivoMain(argc, argv);
}
