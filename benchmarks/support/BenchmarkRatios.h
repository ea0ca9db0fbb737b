#pragma once

#include <string>

/*  A benchmark's figure is often its speed next to a plain baseline measured in the same run
    (a copy of the same bytes, a raw write of the same file). Declare the pair once, at namespace
    scope, and the benchmark's main() prints the ratio of their real times after the run:

        static const BenchmarkRatio ringRatio ("BM_RingWriteRead", "BM_Memcpy", 2.0);
*/
struct BenchmarkRatio
{
    BenchmarkRatio (std::string measured, std::string baseline, double goal);
};
