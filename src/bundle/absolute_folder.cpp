#include "bundle/absolute_folder.h"

#include <cstddef>

namespace {

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

char16_t Upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool HasDrive(const char16_t* path) {
    return path[0] != 0 && path[1] == u':';
}

// Units up to the end of the first name after from: "server" of
// "\\server\share", "share" of "server\share".
std::size_t NameEnd(const char16_t* path, std::size_t from) {
    while (path[from] != 0 && !IsSeparator(path[from])) ++from;
    return from;
}

// The units of a full path's root, without the separator after it: "C:",
// "\\server\share", "\\?\C:", "\\?\UNC\server\share"; 0 when it has none.
std::size_t RootUnits(const char16_t* path) {
    if (HasDrive(path)) return 2;
    if (!IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
    std::size_t at = 2;
    if ((path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
        if (HasDrive(path + 4)) return 6;
        at = 4;
        if (Upper(path[4]) == u'U' && Upper(path[5]) == u'N' && Upper(path[6]) == u'C' &&
            IsSeparator(path[7])) {
            at = 8;
        } else {
            return NameEnd(path, at);
        }
    }
    const std::size_t server = NameEnd(path, at);
    return path[server] == 0 ? server : NameEnd(path, server + 1);
}

// Appends the names of path to absolute, whose first rootUnits units are the
// root that ".." never climbs above.
bool AppendNames(LongText& absolute, std::size_t rootUnits, const char16_t* path) {
    while (*path != 0) {
        while (IsSeparator(*path)) ++path;
        const char16_t* name = path;
        while (*path != 0 && !IsSeparator(*path)) ++path;
        const std::size_t units = static_cast<std::size_t>(path - name);
        if (units == 0 || (units == 1 && name[0] == u'.')) continue;
        if (units == 2 && name[0] == u'.' && name[1] == u'.') {
            std::size_t end = absolute.LengthUnits();
            while (end > rootUnits && absolute.Get()[end - 1] != u'\\') --end;
            absolute.Truncate(end > rootUnits ? end - 1 : rootUnits);
            continue;
        }
        if (!absolute.Append(u"\\")) return false;
        const std::size_t at = absolute.LengthUnits();
        if (at + units >= LongText::kCapacityUnits) return false;
        for (std::size_t i = 0; i < units; ++i) absolute.Data()[at + i] = name[i];
        absolute.Truncate(at + units);
    }
    return true;
}

// Starts absolute with the root of a full path, its separators as
// backslashes.
void AssignRoot(LongText& absolute, const char16_t* path, std::size_t rootUnits) {
    for (std::size_t i = 0; i < rootUnits; ++i) {
        absolute.Data()[i] = IsSeparator(path[i]) ? u'\\' : path[i];
    }
    absolute.Truncate(rootUnits);
}

}  // namespace

bool MakeAbsoluteFolder(const char16_t* folder, const char16_t* currentFolder, LongText& absolute) {
    const bool driveRelative = HasDrive(folder) && !IsSeparator(folder[2]);
    if (folder[0] == 0 || (HasDrive(folder) && !driveRelative) ||
        (IsSeparator(folder[0]) && IsSeparator(folder[1]))) {
        return false;
    }
    const std::size_t currentRoot = RootUnits(currentFolder);
    // A current folder without a root gives nothing to resolve against.
    if (currentRoot == 0 && !driveRelative) return false;
    const char16_t* names = folder;
    if (driveRelative &&
        !(HasDrive(currentFolder) && Upper(currentFolder[0]) == Upper(folder[0]))) {
        // Another drive's current folder is not known here: its root, as
        // Windows takes it when the environment names none.
        AssignRoot(absolute, folder, 2);
        names = folder + 2;
    } else {
        AssignRoot(absolute, currentFolder, currentRoot);
        if (driveRelative) names = folder + 2;
        if (!IsSeparator(names[0]) &&
            !AppendNames(absolute, currentRoot, currentFolder + currentRoot)) {
            return false;
        }
    }
    const std::size_t rootUnits = driveRelative ? 2 : currentRoot;
    if (!AppendNames(absolute, rootUnits, names)) return false;
    const std::size_t units = text::Length(folder);
    const bool trailing = IsSeparator(folder[units - 1]);
    if (absolute.LengthUnits() == rootUnits || trailing) {
        const std::size_t length = absolute.LengthUnits();
        if (absolute.Get()[length - 1] != u'\\' && !absolute.Append(u"\\")) return false;
    }
    return true;
}
