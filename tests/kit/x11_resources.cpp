/*
 * Counts a client's pixmaps by finding the client whose id range holds the window and adding up
 * its PIXMAP entries.
 */
#include "x11_resources.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include "wait.h"

int pixmaps_of(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw x_error("no X display");
    int events = 0, errors = 0, clients = 0, types = 0;
    XResClient* client = nullptr;
    XResType* type = nullptr;
    // Stays -1 until the client's resources are read, since 0 is a valid count.
    int pixmaps = -1;
    if (XResQueryExtension(d, &events, &errors) && XResQueryClients(d, &clients, &client)) {
        for (int n = 0; n < clients; ++n) {
            // With base 0x400000 and mask 0x1fffff, window 0x400007 leaves 0x400000 and matches.
            if ((window & ~client[n].resource_mask) != client[n].resource_base) continue;
            if (!XResQueryClientResources(d, client[n].resource_base, &types, &type)) break;
            const Atom pixmap = XInternAtom(d, "PIXMAP", False);
            pixmaps = 0;
            for (int t = 0; t < types; ++t)
                if (type[t].resource_type == pixmap) pixmaps += type[t].count;
            XFree(type);
        }
        XFree(client);
    }
    XCloseDisplay(d);
    if (pixmaps < 0) throw x_error("the window's client is not on the server");
    return pixmaps;
}
