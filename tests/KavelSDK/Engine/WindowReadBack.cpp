// Built apart from the batched test units: Xlib's macros would reach them.

#include "KavelSDK/Engine/WindowReadBack.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace renderingenginetest
{
namespace
{
int ignoreError(::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

std::vector<uint32_t> readWindowPixels(void* nativeDisplay, unsigned long window, int width, int height)
{
    auto* display = static_cast<::Display*>(nativeDisplay);
    if (display == nullptr || width <= 0 || height <= 0)
        return {};
    XSync(display, False);
    auto* previous = XSetErrorHandler(ignoreError);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(width),
                              static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr)
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}
} // namespace renderingenginetest
