// The picture of the import dialog: how to draw an enclosure (the z axis up the left edge
// with the rotation around it, r along the bottom, the image width and height, black walls
// and the red driver line from the axis). Drawn at run time; used by the import dialog.
#pragma once

#include <QImage>

namespace zozava::app {

QImage drawEnclosureRulesPicture();

}  // namespace zozava::app
