// The program that compiles the precompiled GoogleTest header every test program reuses.
int main() {
    return 0;
}
