// Static text (also the icon and picture areas of a template): text colour, font, transparent background,
// sunken frame.
#pragma once

#include "platform/ui/Control.h"

#include <cstdint>
#include <string>

class QImage;

namespace ui {

class Label : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

    void SetTextColor(std::uint32_t bgr);
    void SetBackColor(std::uint32_t bgr);
    void SetTransparent(bool transparent);
    // A picture area shows an image, scaled into the area with its proportions kept and centred. The file
    // form is false (and the area stays empty) when the file is not a readable image.
    bool SetPicture(const std::string& path);
    void SetPicture(const QImage& image);
    bool HasPicture() const;
};

}  // namespace ui
