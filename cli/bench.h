// `pixmill bench`: throughput of every export on this processor's tier.
#pragma once

namespace pixmill::cli {
int Bench(int argc, char** argv);  // argv[0] is "bench"
}
