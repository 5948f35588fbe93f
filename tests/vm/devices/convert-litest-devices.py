#!/usr/bin/env python3
"""Writes litest-devices.txt from the device descriptions of libinput's test
suite: every touchpad, mouse, trackball and pointing stick, and the hypervisors'
absolute pointers with a wheel. Only the figures are carried over (name, ids,
event codes, axis ranges, input properties, the udev properties and quirks the
suite gives each device); none of libinput's code.

Run it once per libinput release the sweep should follow, on a clone of
https://gitlab.freedesktop.org/libinput/libinput:
    git -C LIBINPUT checkout 1.22.1
    tests/vm/devices/convert-litest-devices.py LIBINPUT > tests/vm/devices/litest-devices.txt
"""
import re
import subprocess
import sys
from pathlib import Path

POINTING = re.compile(r"LITEST_(TOUCHPAD|RELATIVE|TRACKBALL|POINTINGSTICK)\b")


# Code names that the kernel's header defines as another name (KEY_ZOOM is
# KEY_FULL_SCREEN): libevdev knows each code by one name, the one they lead to.
CODES_HEADER = Path("/usr/include/linux/input-event-codes.h")


def aliases():
    found = dict(re.findall(r"^#define\s+([A-Z][A-Z0-9_]*)\s+([A-Z][A-Z0-9_]*)\s*(?:/\*.*)?$",
                            CODES_HEADER.read_text(), re.M))
    return {alias: canonical(found, alias) for alias in found}


def canonical(found, name):
    while name in found:
        name = found[name]
    return name


def code_name(text):
    """A code as the reader takes it: its name, or the number an expression
    such as "ABS_MISC + 1" comes to."""
    sum_ = re.fullmatch(r"([A-Z][A-Z0-9_]*)\s*\+\s*(\d+)", text)
    if not sum_:
        return aliases().get(text, text)
    values = dict(re.findall(r"^#define\s+([A-Z][A-Z0-9_]*)\s+(0x[0-9a-fA-F]+|\d+)", CODES_HEADER.read_text(), re.M))
    return str(int(values[canonical(aliases(), sum_.group(1))], 0) + int(sum_.group(2)))


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def c_string(text):
    """Joins adjacent C string literals and undoes their escapes."""
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    return "".join(parts).encode().decode("unicode_escape").encode("latin-1").decode("utf-8")


def initializer(source, kind, variable):
    match = re.search(r"%s\s+%s\s*\[?\s*\]?\s*=\s*\{(.*?)\};" % (kind, re.escape(variable)), source, re.S)
    if not match:
        raise ValueError("no %s %s" % (kind, variable))
    return match.group(1)


def number(token):
    return int(token, 0)


def device_class(features, events):
    if "LITEST_TOUCHPAD" in features:
        return "touchpad"
    if "LITEST_TRACKBALL" in features:
        return "trackball"
    if "LITEST_POINTINGSTICK" in features:
        return "pointingstick"
    if "LITEST_RELATIVE" in features:
        return "mouse"
    return "absolute-pointer"


def convert(path):
    source = strip_comments(path.read_text(encoding="utf-8"))
    test_device = re.search(r'TEST_DEVICE\(\s*"([^"]+)"(.*?)\n\)', source, re.S)
    if not test_device:
        return None
    shortname, body = test_device.group(1), test_device.group(2)
    features = re.search(r"\.features\s*=\s*([^,]*(?:\|[^,]*)*),", body).group(1)
    events_text = ""
    events_var = re.search(r"\.events\s*=\s*(\w+)", body)
    if events_var and events_var.group(1) != "NULL":
        events_text = initializer(source, "int", events_var.group(1))
    tokens = [t.strip() for t in events_text.split(",") if t.strip()]
    pairs = list(zip(tokens[0::2], tokens[1::2]))
    pairs = [p for p in pairs if p != ("-1", "-1")]
    hypervisor_pointer = "LITEST_ABSOLUTE" in features and "LITEST_WHEEL" in features and "LITEST_KEYS" not in features
    if not POINTING.search(features) and not hypervisor_pointer:
        return None

    name = c_string(re.search(r'\.name\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+)', body).group(1))
    ids = {"bustype": 0, "vendor": 0, "product": 0, "version": 0}
    id_var = re.search(r"\.id\s*=\s*&(\w+)", body)
    if id_var and id_var.group(1) != "NULL":
        for key, value in re.findall(r"\.(\w+)\s*=\s*(\w+)", initializer(source, "struct input_id", id_var.group(1))):
            ids[key] = number(value)

    codes = {}
    props = []
    for event_type, code in pairs:
        code = code_name(code)
        if event_type == "INPUT_PROP_MAX":
            props.append(code)
        else:
            codes.setdefault(event_type, []).append(code)

    axes = []
    abs_var = re.search(r"\.absinfo\s*=\s*(\w+)", body)
    if abs_var and abs_var.group(1) != "NULL":
        for entry in re.findall(r"\{([^{}]*)\}", initializer(source, "struct input_absinfo", abs_var.group(1))):
            fields = [f.strip() for f in entry.split(",") if f.strip()]
            if fields[0].startswith(".value") and fields[0].endswith("-1"):
                break
            if any(f.startswith(".") for f in fields):
                raise ValueError("%s: designated absinfo not handled: %s" % (path.name, entry))
            axes.append([code_name(fields[0])] + [str(number(f)) for f in fields[1:]] + ["0"] * (6 - len(fields)))
    # Axes named only among the events get litest's default range.
    for code in codes.pop("EV_ABS", []):
        axes = [a for a in axes if a[0] != code] + [[code, "0", "100", "0", "0", "100"]]

    udev = []
    props_block = re.search(r"\.udev_properties\s*=\s*\{(.*?)\n\s*\}", body, re.S)
    if props_block:
        for key, value in re.findall(r'\{\s*(?:\.key\s*=\s*)?"([^"]+)"\s*,\s*(?:\.value\s*=\s*)?"([^"]*)"\s*\}',
                                     props_block.group(1)):
            udev.append("%s=%s" % (key, value))

    quirks = []
    if re.search(r"\.quirk_file\s*=", body):
        quirk_text = c_string(re.search(r"quirk_file\[\]\s*=(.*?);", source, re.S).group(1))
        for line in quirk_text.splitlines():
            if "=" in line and not line.startswith("Match"):
                quirks.append(line.strip())

    lines = ["device %s" % shortname, "class %s" % device_class(features, codes), "name %s" % name,
             "id 0x%04x 0x%04x 0x%04x 0x%04x" % (ids["bustype"], ids["vendor"], ids["product"], ids["version"])]
    for event_type in sorted(codes):
        lines.append("event %s %s" % (event_type, " ".join(codes[event_type])))
    for axis in axes:
        lines.append("abs %s" % " ".join(axis))
    if props:
        lines.append("prop %s" % " ".join(props))
    lines += ["udev %s" % u for u in udev]
    lines += ["quirk %s" % q for q in quirks]
    lines.append("end")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: convert-litest-devices.py LIBINPUT_CHECKOUT")
    root = Path(sys.argv[1])
    describe = subprocess.run(["git", "-C", str(root), "describe", "--tags", "--always"],
                              capture_output=True, text=True).stdout.strip()
    commit = subprocess.run(["git", "-C", str(root), "rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
    blocks = [b for b in (convert(p) for p in sorted((root / "test").glob("litest-device-*.c"))) if b]
    print(HEADER.format(version=describe, commit=commit, count=len(blocks)))
    print("\n\n".join(blocks))


HEADER = """\
# Real pointing devices: every touchpad, mouse, trackball and pointing stick
# of libinput's test suite, and the hypervisors' absolute pointers with a wheel.
# {count} devices.
#
# The figures come from libinput {version} (commit {commit}),
# test/litest-device-*.c, by Red Hat, Inc. and libinput's other authors,
# under the MIT licence:
#   Permission is hereby granted, free of charge, to any person obtaining a
#   copy of this software and associated documentation files (the "Software"),
#   to deal in the Software without restriction, including without limitation
#   the rights to use, copy, modify, merge, publish, distribute, sublicense,
#   and/or sell copies of the Software, and to permit persons to whom the
#   Software is furnished to do so, subject to the following conditions: the
#   above copyright notice and this permission notice shall be included in all
#   copies or substantial portions of the Software. THE SOFTWARE IS PROVIDED
#   "AS IS", WITHOUT WARRANTY OF ANY KIND.
#
# Written by tests/vm/devices/convert-litest-devices.py (see there how to
# rerun it); edit that, not this file.
#
# One block a device, ended by "end"; '#' starts a comment line:
#   device SHORTNAME                    the suite's short name
#   class touchpad|mouse|trackball|pointingstick|absolute-pointer
#   name TEXT                           the kernel's device name
#   id BUS VENDOR PRODUCT VERSION       input_id, hexadecimal
#   event EV_TYPE CODE...               the codes of one event type
#   abs CODE MIN MAX FUZZ FLAT RESOLUTION
#   prop INPUT_PROP_...                 input properties
#   udev KEY=VALUE                      a udev property the suite gives it
#   quirk KEY=VALUE                     a quirk the suite gives it by name
"""

if __name__ == "__main__":
    main()
