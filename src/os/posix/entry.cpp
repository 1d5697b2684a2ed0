// Entry point of the console program: runs the update flow and ends with its result.
#include "app/update.h"

int main() { return MainFlow() ? 1 : 0; }
