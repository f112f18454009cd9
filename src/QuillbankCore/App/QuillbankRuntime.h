#pragma once

// The program's entry: takes the application object and runs its event loop.
class QuillbankRuntime final {
public:
    QuillbankRuntime() = delete;

    static int run(int argc, char** argv);
};
