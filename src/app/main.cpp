// Entry point of the kestrel program.
int main() { return 0; }
