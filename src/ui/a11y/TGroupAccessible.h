#pragma once

class QWidget;

// Screen readers read a plain frame that holds controls belonging together (the clock
// panel: the elapsed time and the time to the next announcement) as a named group, as
// they read a group box, rather than as a bare frame. Called on the GUI thread.
namespace TGroupAccessible {
// Makes `frame` a group for screen readers; its accessible name names the group.
void Mark(QWidget *frame);
}  // namespace TGroupAccessible
