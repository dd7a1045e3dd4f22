# What the accessibility-bus clients of the tests share: finding the running Voxtide on
# the bus, as a screen reader finds an application.

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "voxtide"


def find_application():
    """The application's accessible, or None while it is not on the bus."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (app.get_name() or "").lower() == APPLICATION:
            return app
    return None
