// `pixmill convert`: pictures and raw video frames between layouts.
#pragma once

namespace pixmill::cli {
int Convert(int argc, char** argv);  // argv[0] is "convert"
}
