#!/usr/bin/env python3
"""Fails when an include in src/ crosses a layer the wrong way.

Every include of the program's own headers names its folder under src/
("audio/TWaveImage.h"); only a source file's own header may be named bare. A folder
may include itself and the folders listed for it below, nothing else. The families
under synth/ never include one another. Inside ui/ the feature folders obey a map of
their own (UI_ALLOWED): window/ wires them all, and no feature reaches back into it or
into a feature beside it that the map does not name; ui/'s own files (TUiTexts) are
open to every feature.
"""
import pathlib
import re
import sys

# Lowest first. Each folder lists what it may include besides itself.
ALLOWED = {
    "speech": set(),
    "core": {"speech"},
    "files": {"core", "speech"},
    "banner": set(),
    "audio": {"core", "speech"},
    "voice": {"audio", "speech"},
    "synth/espeak": {"voice", "audio", "speech"},
    "synth/flite": {"voice", "audio", "speech"},
    "synth/openjtalk": {"voice", "audio", "speech"},
    "web": {"core", "speech"},
    "broker": set(),
    "ui": {"core", "speech", "files", "banner", "web", "broker"},
    "app": {"speech", "core", "files", "banner", "audio", "voice",
            "synth/espeak", "synth/flite", "synth/openjtalk", "web", "broker", "ui"},
}

# The feature folders of ui/, lowest first, with what each may include besides itself.
UI_ALLOWED = {
    "list": set(),
    "playback": set(),
    "room": {"playback"},
    "web": set(),
    "sound": set(),
    "banner": set(),
    "voice": set(),
    "a11y": {"list", "playback"},
    "window": {"list", "playback", "room", "web", "sound", "banner", "voice", "a11y"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path: str) -> str | None:
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def ui_feature_of(path: str) -> str | None:
    """The feature folder of a path under ui/, "" for ui/'s own files, None outside ui/."""
    parts = path.split("/")
    if parts[0] != "ui":
        return None
    return parts[1] if len(parts) > 2 else ""


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        relative = file.relative_to(src).as_posix()
        own = folder_of(relative)
        if own is None:
            faults.append(f"{relative}: in no known layer")
            continue
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            if "/" not in included:
                if included != file.stem + ".h" or not (file.parent / included).exists():
                    faults.append(f"{relative}: \"{included}\" must name its folder")
                continue
            target = folder_of(included)
            if target is None or not (src / included).exists():
                faults.append(f"{relative}: \"{included}\" is no header of the program")
            elif target != own and target not in ALLOWED[own]:
                faults.append(f"{relative}: {own} may not include {target} (\"{included}\")")
            elif own == "ui" and target == "ui":
                mine, theirs = ui_feature_of(relative), ui_feature_of(included)
                if mine not in UI_ALLOWED and mine != "":
                    faults.append(f"{relative}: ui/{mine} is no feature folder of ui/")
                elif theirs not in UI_ALLOWED and theirs != "":
                    faults.append(f"{relative}: \"{included}\" is in no feature folder of ui/")
                elif theirs != "" and theirs != mine and (mine == "" or theirs not in UI_ALLOWED[mine]):
                    where = f"ui/{mine}" if mine else "ui/"
                    faults.append(f"{relative}: {where} may not include ui/{theirs} (\"{included}\")")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layer faults" if faults else "layers: every include runs one way")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
