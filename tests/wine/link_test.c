/* A C host linked against pixmill.dll through its import library: the calls
 * are written by name and bound by ordinal when the DLL loads. */
#include <stdio.h>
#include <string.h>

#include "pixmill.h"

int main(void) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst[8] = {0, 0, 0, 0xAA, 0, 0, 0, 0xBB};
    const uint8_t want[8] = {1, 2, 3, 0xAA, 4, 5, 6, 0xBB};
    const uint8_t bgra[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    uint8_t plane[2] = {0, 0};
    ImageSize two = {2, 1};
    int failures = 0;

    if (CopyPixels3To4(src, 6, dst, 8, two) != StatusOk || memcmp(dst, want, 8) != 0) {
        printf("FAILED: CopyPixels3To4 by name\n");
        ++failures;
    }
    if (CopyChannel4To1(bgra + 2, 8, plane, 2, two) != StatusOk || plane[0] != 12 || plane[1] != 22) {
        printf("FAILED: CopyChannel4To1 by name\n");
        ++failures;
    }
    if (CopyPixels3To4(NULL, 6, dst, 8, two) != StatusNullPointer) {
        printf("FAILED: CopyPixels3To4 null source\n");
        ++failures;
    }
    printf("%s: calls by name through the import library\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
