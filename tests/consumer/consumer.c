/* A C program using the installed library: fills an image, widens and
 * copies channels, and checks the bytes. Built as C to prove the header is
 * C-clean. */
#include <pixmill.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    uint8_t bgra[4 * 4 * 2];
    const uint8_t bgr[3 * 4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    uint8_t green[4 * 2];
    ImageSize size = {4, 2};
    int i, failures = 0;

    memset(bgra, 0x7F, sizeof bgra);
    if (CopyPixels3To4(bgr, 12, bgra, 16, size) != StatusOk) failures++;
    if (CopyChannel4To1(bgra + 1, 16, green, 4, size) != StatusOk) failures++;
    for (i = 0; i < 8; ++i) {
        if (bgra[4 * i] != bgr[3 * i] || bgra[4 * i + 3] != 0x7F) failures++;
        if (green[i] != bgr[3 * i + 1]) failures++;
    }
    if (CopyPixels3To4(NULL, 12, bgra, 16, size) != StatusNullPointer) failures++;
    printf("consumer: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
