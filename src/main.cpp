#include "App/QuillbankRuntime.h"

int main(int argc, char** argv) { return QuillbankRuntime::run(argc, argv); }
