#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures. There are no image files: everything is painted at
// the primary screen's device pixel ratio when asked for.
namespace kestrom::shell {

// The three pictures of each toolbar button: Disabled (faded, shown when the
// command is unavailable), Grey (greyscale, the resting enabled state) and
// Colour (shown while the pointer hovers over an enabled button).
enum class ToolbarImage { Disabled, Grey, Colour };

// button 0..10 (New Message, Send Message Now, Save, Cut, Copy, Paste, Help
// Topics, Import Mail Lists, Export Mail Lists, New Mail List, Mail List
// Properties); 24 x 24 device-independent pixels. Any other button gives an
// empty, transparent picture of that size.
QPixmap ToolbarPixmap(int button, ToolbarImage kind);

// The splash window's start picture, 313 x 126: emblem, name and subtitle.
QPixmap SplashPicture();

// The About box's picture, 64 x 64: the emblem.
QPixmap AboutPicture();

// Beside the text of the "Save as..." name dialog, 48 x 48: a sheet and a disk.
QPixmap SaveAsPicture();

// The resource tree's image list, 16 x 16: 1 closed folder, 2 open folder,
// 3 message, 4 Mail List. Any other index gives a null icon.
QIcon TreeIcon(int index);

// What a drag shows: the dragged node's tree picture at 32 x 32, and the
// no-drop picture shown where a drop is not accepted.
enum class DragKind { Message, MailList };
QPixmap DragPicture(DragKind kind);
QPixmap NoDropPicture();

}  // namespace kestrom::shell
