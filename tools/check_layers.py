#!/usr/bin/env python3
"""Checks that includes follow the layers: each folder includes only the
folders below it, logic sources never include Qt Widgets, no logic source
includes a windows unit, and no units include each other in a circle.
Prints each offence; exits 1 when there is one."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()

# What each folder may include besides itself (logic units).
BELOW = {
    "platform": set(),
    "pictures": set(),
    "addresses": {"platform"},
    "config": {"platform"},
    "net": {"platform"},
    "database": {"addresses", "config", "platform"},
    "shell": {"database", "addresses", "config", "platform", "pictures"},
}
SUBSYSTEM = {"addresses", "config", "net", "database", "platform", "pictures"}
for user in ("import", "mail", "requests", "filters", "export"):
    BELOW[user] = set(SUBSYSTEM)
# The subscription download is a source of the import wizard.
BELOW["requests"].add("import")
BELOW["app"] = set(BELOW) | {"import", "mail", "requests", "filters", "export"}
# The main window sits on top of every windows library: it opens the wizards
# and dialogs, which reach back only through the link it implements.
ON_TOP = {"shell"}

WIDGETS = re.compile(r"#include <(QtWidgets/)?Q(Widget|Dialog|Label|LineEdit|PushButton|"
                     r"ListWidget|TreeWidget|ComboBox|MainWindow|Application|MessageBox|"
                     r"ProgressBar|TabWidget|StackedWidget|GroupBox|RadioButton|CheckBox|"
                     r"PlainTextEdit|TextBrowser|ToolBar|ToolButton|Menu|MenuBar|Action|"
                     r"AbstractButton|Layout|VBoxLayout|HBoxLayout|GridLayout|FileDialog|"
                     r"Splitter|Frame|ScrollArea)>")
OURS = re.compile(r'#include "([a-z_]+)/([^"]+)"')


def sources_of(cmake_text):
    """Library name -> source file names, from add_library(...) blocks."""
    libraries = {}
    for m in re.finditer(r"add_library\((\w+)\s+(?:STATIC|INTERFACE)?([^)]*)\)", cmake_text):
        libraries[m.group(1)] = re.findall(r"[\w/]+\.(?:cpp|h)", m.group(2))
    return libraries


def circles(edges):
    """One circle of units for each strongly connected group (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(edges.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group) + [sorted(group)[0]])

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return found


def main():
    windows_units = set()  # "folder/name" without extension
    logic_units = set()
    for folder in BELOW:
        cmake = ROOT / folder / "CMakeLists.txt"
        if not cmake.exists():
            continue
        for library, files in sources_of(cmake.read_text()).items():
            for f in files:
                unit = f"{folder}/{pathlib.Path(f).with_suffix('')}"
                (windows_units if library.endswith("_widgets") else logic_units).add(unit)

    offences = []
    edges = {}  # unit -> units it includes
    for folder, allowed in BELOW.items():
        for path in sorted((ROOT / folder).glob("*.[ch]*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            unit = f"{folder}/{path.stem}"
            logic = unit in logic_units
            reach = BELOW["app"] if folder in ON_TOP and unit in windows_units else allowed
            for number, line in enumerate(path.read_text().splitlines(), 1):
                where = f"{path.relative_to(ROOT)}:{number}"
                m = OURS.search(line)
                if m:
                    target = m.group(1)
                    included = f"{target}/{pathlib.Path(m.group(2)).with_suffix('')}"
                    if included != unit:
                        edges.setdefault(unit, set()).add(included)
                    if target != folder and target not in reach:
                        offences.append(f"{where}: {folder} reaches up to {target}")
                    if logic and included in windows_units:
                        offences.append(f"{where}: logic includes the windows unit {included}")
                if logic and WIDGETS.search(line):
                    offences.append(f"{where}: logic includes Qt Widgets")
    offences += [f"include circle: {' -> '.join(c)}" for c in circles(edges)]
    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
