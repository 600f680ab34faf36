// Draws a laid-out page on a paint device whose pixels are the layout's printer pixels.
#pragma once

#include "prescriptions/PrintLayout.h"

class QPainter;

namespace praxo::prescriptions::ui {

// Texts are placed by their top-left corner, never wrapped; rules are drawn with their pen width.
void paintPage(QPainter &painter, const Page &page);

} // namespace praxo::prescriptions::ui
