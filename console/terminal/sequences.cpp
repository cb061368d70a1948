#include "console/terminal/sequences.h"

namespace {

void put(Composed& composed, char byte) {
    if (composed.length < sizeof composed.bytes) {
        composed.bytes[composed.length++] = byte;
    }
}

void put_decimal(Composed& composed, long long number) {
    if (number < 0) {
        put(composed, '-');
        number = -number;
    }
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < sizeof digits);
    while (count > 0) {
        put(composed, digits[--count]);
    }
}

}  // namespace

void append(Composed& composed, Introducer introducer, const char* form, const int* numbers,
            std::size_t count) {
    if (introducer == WITH_ESC) {
        put(composed, ESC);
    }
    std::size_t used = 0;
    for (; *form != '\0'; ++form) {
        if (form[0] == '%' && form[1] == 'd') {
            put_decimal(composed, used < count ? numbers[used] : 0);
            ++used;
            ++form;
        } else {
            put(composed, *form);
        }
    }
}

Composed compose(Introducer introducer, const char* form, const int* numbers, std::size_t count) {
    Composed composed{{}, 0};
    append(composed, introducer, form, numbers, count);
    return composed;
}
