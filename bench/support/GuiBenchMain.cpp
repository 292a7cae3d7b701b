// The main of every benchmark program that needs the application object: the
// program's own TApplication, off screen unless the runner chose a platform,
// so a measured window lives in the process as it does in the program.
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
