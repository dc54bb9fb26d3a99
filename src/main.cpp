#include <allegro.h>

#include <cstdio>
#include <exception>

#include "grafika.h"
#include "menu.h"
#include "pictures.h"

int main() {
    try {
        // Bad pictures are caught here, before the library's loader could trip over them.
        check_all_pictures();
        grafika_be(800, 600);
        jatekmenu();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        grafika_ki();
        return 1;
    }
    grafika_ki();
    return 0;
}
END_OF_MAIN()
