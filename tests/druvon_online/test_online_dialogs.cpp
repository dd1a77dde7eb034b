// Defines an empty entry point, so the program starts and exits at once.
int main(){}
