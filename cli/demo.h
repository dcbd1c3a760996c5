// `pixmill demo`: a built-in test picture through every conversion.
#pragma once

namespace pixmill::cli {
int Demo(int argc, char** argv);  // argv[0] is "demo"
}
