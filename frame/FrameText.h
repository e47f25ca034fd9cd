#pragma once

class QWidget;

// White text on the frame's pictures, at `pixelSize` when one is given. Set through the palette and the font,
// not a style sheet: the first style sheet of the program sets up Qt's style sheet machinery, which would
// cost the start several milliseconds for a colour.
void setWhiteText(QWidget* widget, int pixelSize = 0, bool bold = false);
