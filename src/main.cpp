// kivpm: a read-only file viewer.
#include "shell/shell.h"

int main(int argc, char** argv) {
    return KivMain(argc, argv);
}
