/* A program that does nothing: the body of the version-resource test executables. */
int main(void) { return 0; }
