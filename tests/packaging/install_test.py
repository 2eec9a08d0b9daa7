#!/usr/bin/env python3
"""The release's MSI under Wine's msiexec, in a throw-away 32-bit Wine prefix
of its own (made under the work directory and removed afterwards), with the
sample link definitions imported: installs into the default folder and into
a named one, the installed tools on those definitions, an upgrade and a
refused downgrade, the host-location property, an install on 64-bit Windows
(a 64-bit prefix of its own), and damaged packages. After
each case's uninstall the prefix is as it was before: no file, key or value
of the package left, the link definitions byte for byte as they were.

  install_test.py --bin BUILD/bin --version X.Y.Z --work DIR [CASE...]

The packages are made by packaging/make_release.py from the build's files:
one of the build's version and one of a higher version. CASE picks cases
whose name contains it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The packaging scripts are imported from the sources, which stay as they are.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "packaging"))
import make_release  # noqa: E402
import pe_version  # noqa: E402
from make_release import sha256_of  # noqa: E402

LIB_SH = os.path.join(SOURCE, "scripts", "lib.sh")
PRODUCT_NAME = "Docklyn link modules"
DEFAULT_FOLDER = r"C:\Program Files\Docklyn Links"
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
HOST_UTILITIES = (r"HKEY_LOCAL_MACHINE\Software\Brightmoor\Docklyn\Directories", "OrbUtilities")
HOST_LIBRARY = (r"HKEY_CURRENT_USER\Software\Brightmoor\Docklyn\ZezIrod32DllName", "ZezIrod32DllName")
FLOWLINKS = r"HKEY_LOCAL_MACHINE\Software\Brightmoor\PersistentData\FlowLinks\Text"
RECORD = r"HKEY_LOCAL_MACHINE\Software\Docklyn Links"
SAMPLE_DEFINITIONS = ["Notepad", "NotepadSetup", "RichText", "TextFiles", "WordPad"]
# What Windows Installer keeps of its own besides a product's registration;
# the package's own keys are added from its Registry table.
INSTALLER_KEYS = [
    UNINSTALL,
    r"HKEY_LOCAL_MACHINE\Software\Classes\Installer",
    r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer",
    r"HKEY_CURRENT_USER\Software",
]
# Folders and keys that Windows Installer leaves empty behind once it has
# been used at all, with no product's data in them.
INSTALLER_LEFTOVERS = [
    "windows/installer",
    r"hkey_local_machine\software\classes\installer",
    r"hkey_local_machine\software\microsoft\windows\currentversion\installer",
    r"hkey_local_machine\software\wow6432node\classes\installer",
    r"hkey_local_machine\software\wow6432node\microsoft\windows\currentversion\installer",
]
WINE_TIMEOUT = 180


class CaseFailed(Exception):
    pass


class Case:
    """One case's checks: each names what was expected and what was found."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, what, expected, found):
        if expected != found:
            self.failures.append(f"{what}:\n      expected {expected!r}\n      found    {found!r}")

    def require(self, what, expected, found):
        """As expect, and the case stops here when it fails."""
        self.expect(what, expected, found)
        if expected != found:
            raise CaseFailed()

    def fail(self, text):
        self.failures.append(text)


def reg_file_keys(text):
    """{key in lower case: (key, {value name in lower case: (name, data)})}
    of a .reg export."""
    keys = {}
    values = None
    pending = ""
    for raw in text.splitlines():
        line = pending + raw.strip() if pending else raw
        pending = ""
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            values = {}
            keys[name.lower()] = (name, values)
            continue
        if values is None or not line or line.startswith(";"):
            continue
        if line.endswith("\\") and not line.endswith('"'):
            pending = line[:-1]
            continue
        if line.startswith("@="):
            name, data = "@", line[2:]
        else:
            end = 1
            while end < len(line) and line[end] != '"':
                end += 2 if line[end] == "\\" else 1
            name, data = line[1:end], line[end + 2:]
        values[name.lower()] = (name, data)
    return keys


class Prefix:
    """A Wine prefix of the test's own, with a server kept running: a 32-bit
    Windows (win32) or a 64-bit one (win64), whose programs see
    HKEY_LOCAL_MACHINE\\Software's 32-bit view under WOW6432Node."""

    def __init__(self, path, arch="win32"):
        self.path = path
        self.arch = arch
        self.env = dict(os.environ, WINEPREFIX=path, WINEARCH=arch, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.scratch = os.path.join(os.path.dirname(path), "scratch")

    def run(self, command, timeout=WINE_TIMEOUT):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        return (result.returncode, result.stdout.decode("latin-1"),
                result.stderr.decode("latin-1"))

    def wine(self, *args):
        return self.run(["wine"] + list(args))

    def start(self, command):
        """A command whose processes may outlive it (the server, the
        prefix's services): they get no pipe of ours to hold open."""
        subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WINE_TIMEOUT)

    def create(self):
        """Made and started as the project's scripts make and start theirs
        (scripts/lib.sh): the null graphics driver, then a persistent server
        before the first program, and the prefix's services."""
        shutil.rmtree(self.path, ignore_errors=True)
        os.makedirs(self.scratch, exist_ok=True)
        # lib.sh sets WINEARCH=win32; the start names this prefix's own.
        self.start(["bash", "-c", '. "$1" && dl_make_prefix "$2" "$3" && WINEARCH=$3 dl_start_wine',
                    "install_test", LIB_SH, self.path, self.arch])

    def view(self, key):
        """Where a key of HKEY_LOCAL_MACHINE\\Software that a 32-bit program
        names lies, as this prefix's own reg sees it."""
        machine = "HKEY_LOCAL_MACHINE\\Software\\"
        if self.arch == "win64" and key.lower().startswith(machine.lower()):
            return machine + "WOW6432Node\\" + key[len(machine):]
        return key

    def remove(self):
        self.start(["wineserver", "-k"])
        self.start(["wineserver", "-w"])
        shutil.rmtree(self.path, ignore_errors=True)

    def unix(self, windows_path):
        """The file of a C: path."""
        drive, _, rest = windows_path.partition(":")
        if drive.upper() == "Z":
            return rest.replace("\\", "/")
        assert drive.upper() == "C", windows_path
        return os.path.join(self.path, "drive_c", *filter(None, rest.split("\\")))

    @staticmethod
    def windows(unix_path):
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def registry(self, keys):
        """{key: values} of the keys and their subkeys, read in one Wine start."""
        script = ["@echo off"]
        exports = []
        for index, key in enumerate(keys):
            target = os.path.join(self.scratch, f"export{index}.reg")
            if os.path.exists(target):
                os.remove(target)
            exports.append(target)
            script.append(f'reg export "{key}" "{self.windows(target)}" /y >nul 2>nul')
        batch = os.path.join(self.scratch, "export.cmd")
        with open(batch, "w", newline="\r\n") as out:
            out.write("\n".join(script) + "\n")
        self.wine("cmd", "/c", self.windows(batch))
        found = {}
        for target in exports:
            if os.path.exists(target):  # a key that is not there writes nothing
                with open(target, "rb") as data:
                    found.update(reg_file_keys(data.read().decode("utf-16")))
        return found

    def value(self, key, name):
        """A registry value's data as reg export writes it, or None."""
        values = self.registry([key]).get(key.lower(), (key, {}))[1]
        entry = values.get(name.lower())
        return entry[1] if entry else None

    def files(self):
        """{path below drive_c in lower case: (the path, its signature)}; a
        folder's signature is None, a file's its size and time."""
        root = os.path.join(self.path, "drive_c")
        found = {}
        for folder, dirs, files in os.walk(root):
            relative = os.path.relpath(folder, root).replace(os.sep, "/")
            if relative != ".":
                found[relative.lower()] = (relative, None)
            for name in files:
                path = os.path.join(folder, name)
                key = name if relative == "." else f"{relative}/{name}"
                if os.path.islink(path):
                    found[key.lower()] = (key, "link " + os.readlink(path))
                else:
                    # Size and time stand in for the content of the prefix's
                    # own files; the content of anything a case may touch is
                    # compared by the case itself.
                    stat = os.stat(path)
                    found[key.lower()] = (key, f"{stat.st_size} {stat.st_mtime_ns}")
        return found


def shortened(items, most=12, width=240):
    """A list of differences short enough to read in a failure."""
    shown = [item if len(item) <= width else item[:width] + " ..." for item in items[:most]]
    if len(items) > most:
        shown.append(f"... and {len(items) - most} more")
    return shown


def reg_string(text):
    """The data of a REG_SZ as reg export writes it."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Tester:
    def __init__(self, args):
        self.work = os.path.abspath(args.work)
        self.bin = os.path.abspath(args.bin)
        self.version = args.version
        major, minor, build = (int(p) for p in args.version.split("."))
        self.higher = f"{major}.{minor}.{build + 1}"
        self.prefix = Prefix(os.path.join(self.work, "prefix"))
        self.packages = {}
        self.staged = {}
        self.watched_keys = list(INSTALLER_KEYS)

    # -- set-up ------------------------------------------------------------

    def make_packages(self):
        epoch = 1767225600  # any fixed time: the packages' files carry it
        for version in (self.version, self.higher):
            out = os.path.join(self.work, f"release-{version}")
            msi, zip_path, _ = make_release.make_release(version, self.bin, out,
                                                         os.path.join(self.work, f"stage-{version}"),
                                                         epoch)
            self.packages[version] = msi
            stage = os.path.join(self.work, f"stage-{version}", f"docklyn-links-{version}")
            self.staged[version] = {path: sha256_of(os.path.join(stage, path))
                                    for path in make_release.staged_files(stage)}
            self.zip_path = zip_path
        # The package's own keys: every key of its Registry table, watched
        # from the key below Software on.
        roots = {"1": "HKEY_CURRENT_USER", "2": "HKEY_LOCAL_MACHINE"}
        for row in make_release.msi_table(self.packages[self.version], "Registry"):
            parts = row[2].split("\\")
            key = roots[row[1]] + "\\" + "\\".join(parts[:2])
            if not any(key.lower().startswith(w.lower()) for w in self.watched_keys):
                self.watched_keys.append(key)

    def import_samples(self):
        """The user's link definitions, which no package case may touch: the
        registry sample of ocrrelay, VEVAZAZ.INI of profrelay, and the win.ini
        sections the samples' directory types 2 and 4 read."""
        samples = os.path.join(SOURCE, "docs", "samples")
        sample = self.prefix.windows(os.path.join(samples, "ocrrelay-links.reg"))
        # On 64-bit Windows into the 32-bit view, as the README says.
        command = ["regedit", "/S", sample] if self.prefix.arch == "win32" \
            else ["reg", "import", sample, "/reg:32"]
        rc, out, err = self.prefix.wine(*command)
        if rc != 0:
            raise RuntimeError(f"{' '.join(command)}: exit code {rc} {out}{err}")
        shutil.copyfile(os.path.join(samples, "VEVAZAZ.INI"),
                        self.prefix.unix(r"C:\windows\VEVAZAZ.INI"))
        win_ini = self.prefix.unix(r"C:\windows\win.ini")
        with open(os.path.join(samples, "win-ini-entries.ini"), "rb") as entries:
            sections = entries.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        with open(win_ini, "ab") as out:
            out.write(b"\r\n" + sections)
        os.makedirs(self.prefix.unix(HOST_FOLDER))
        self.user_files = {path: sha256_of(self.prefix.unix(path))
                           for path in (r"C:\windows\VEVAZAZ.INI", r"C:\windows\win.ini")}
        flowlinks = self.prefix.view(FLOWLINKS)
        self.definitions = self.prefix.registry([flowlinks])
        if len([k for k in self.definitions if k != flowlinks.lower()]) != len(SAMPLE_DEFINITIONS):
            raise RuntimeError(f"the sample import gave {sorted(self.definitions)}")

    # -- what the cases share ----------------------------------------------

    def state(self):
        keys = list(dict.fromkeys(self.watched_keys + [self.prefix.view(k) for k in self.watched_keys]))
        return {"registry": self.prefix.registry(keys), "files": self.prefix.files()}

    def msiexec(self, case, action, package, *properties):
        log = os.path.join(self.prefix.scratch, f"msiexec-{len(os.listdir(self.prefix.scratch))}.log")
        command = ["msiexec", action, self.prefix.windows(package), "/qn", "/l*v",
                   self.prefix.windows(log)] + list(properties)
        rc, out, err = self.prefix.wine(*command)
        case.last_log = log
        case.last_command = "msiexec " + " ".join(command[1:])
        return rc

    def install(self, case, version, *properties):
        rc = self.msiexec(case, "/i", self.packages[version], *properties)
        case.require(f"exit code of {case.last_command}", 0, rc)

    def uninstall(self, case, version):
        rc = self.msiexec(case, "/x", self.packages[version])
        case.require(f"exit code of {case.last_command}", 0, rc)

    def products(self):
        """{product code: version} of every installed product of ours."""
        found = {}
        keys = list(dict.fromkeys([UNINSTALL, self.prefix.view(UNINSTALL)]))
        for key, (name, values) in self.prefix.registry(keys).items():
            display = values.get("displayname", (None, None))[1]
            if display == reg_string(PRODUCT_NAME):
                found[name.rsplit("\\", 1)[1]] = values.get("displayversion", (None, '""'))[1].strip('"')
        return found

    def expect_installed(self, case, version, folder):
        """The files of version in folder, nothing else, and the product listed."""
        root = self.prefix.unix(folder)
        present = {}
        for path in make_release.staged_files(root) if os.path.isdir(root) else []:
            present[path] = sha256_of(os.path.join(root, path))
        expected = self.staged[version]
        case.expect(f"files in {folder} (missing)", [], sorted(set(expected) - set(present)))
        case.expect(f"files in {folder} (not of the package)", [], sorted(set(present) - set(expected)))
        case.expect(f"files in {folder} other than those of {version}", [],
                    sorted(p for p in set(expected) & set(present) if expected[p] != present[p]))
        code = make_release.product_code(version)
        case.expect("installed products of ours (product code: version)", {code: version},
                    self.products())
        location = self.prefix.value(f"{self.prefix.view(UNINSTALL)}\\{code}", "InstallLocation")
        case.expect("the product's InstallLocation", reg_string(folder + "\\"), location)

    def expect_state(self, case, before, when):
        """The prefix as it was: registry keys watched, files, link definitions."""
        after = self.state()
        for kind in ("registry", "files"):
            old, new = before[kind], after[kind]
            added = sorted(k for k in set(new) - set(old) if not self.leftover(kind, k, new[k]))
            removed = sorted(set(old) - set(new))
            changed = sorted(k for k in set(old) & set(new) if old[k] != new[k]
                             and not (kind == "files" and old[k][1] is None))
            case.expect(f"{kind} added {when}", [], shortened([self.show(kind, new, k) for k in added]))
            case.expect(f"{kind} removed {when}", [],
                        shortened([self.show(kind, old, k) for k in removed]))
            case.expect(f"{kind} changed {when}", [],
                        shortened([f"{self.show(kind, old, k)} -> {self.show(kind, new, k)}"
                                   for k in changed]))
        definitions = self.prefix.registry([self.prefix.view(FLOWLINKS)])
        case.expect(f"link definitions under FlowLinks\\Text {when}", self.definitions, definitions)
        for path, digest in self.user_files.items():
            case.expect(f"sha256 of {path} {when}", digest, sha256_of(self.prefix.unix(path)))

    @staticmethod
    def leftover(kind, key, value):
        if kind == "files":
            return value[1] is None and key in INSTALLER_LEFTOVERS
        return not value[1] and any(key == k or key.startswith(k + "\\") for k in INSTALLER_LEFTOVERS)

    @staticmethod
    def show(kind, snapshot, key):
        if kind == "files":
            path, signature = snapshot[key]
            return path + ("/" if signature is None else "")
        name, values = snapshot[key]
        return name + "".join(f" {n}={d}" for n, d in sorted(values.values()))

    def restore(self, baseline):
        """After a failed case: our products uninstalled, and the keys, values
        and files it added taken away, so that the next case starts as the
        others did. Returns what was done."""
        done = []
        for code in self.products():
            self.prefix.wine("msiexec", "/x", code, "/qn")
            done.append(f"uninstalled {code}")
        now = self.state()
        old_keys, new_keys = baseline["registry"], now["registry"]
        for key in sorted(set(new_keys) - set(old_keys)):
            if key.rsplit("\\", 1)[0] in old_keys or "\\" not in key:
                self.prefix.wine("reg", "delete", new_keys[key][0], "/f")
                done.append(f"deleted the key {new_keys[key][0]}")
        for key in set(new_keys) & set(old_keys):
            for value in set(new_keys[key][1]) - set(old_keys[key][1]):
                name = new_keys[key][1][value][0]
                self.prefix.wine("reg", "delete", new_keys[key][0], "/v", name, "/f")
                done.append(f"deleted {new_keys[key][0]} {name}")
        root = os.path.join(self.prefix.path, "drive_c")
        for key in sorted(set(now["files"]) - set(baseline["files"])):
            if os.path.dirname(key) in baseline["files"] or "/" not in key:
                path = os.path.join(root, now["files"][key][0])
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, ignore_errors=True)
                elif os.path.lexists(path):
                    os.remove(path)
                done.append(f"removed C:/{now['files'][key][0]}")
        return done

    def installed_dllink(self, folder, *args):
        return self.prefix.wine(folder + r"\dllink.exe", *args)

    # -- the cases -----------------------------------------------------------

    def case_install_and_remove(self, case, folder, properties):
        """Installs the build's version, checks the files, their version and
        the installed tools against the samples, and removes it again."""
        before = self.state()
        self.install(case, self.version, *properties)
        self.expect_installed(case, self.version, folder)
        build_version = tuple(int(p) for p in self.version.split(".")) + (0,)
        for name in make_release.BINARIES:
            try:
                info = pe_version.read_version(self.prefix.unix(folder + "\\" + name))
            except (pe_version.PeError, OSError) as error:
                case.fail(f"version resource of the installed {name}: {error}")
                continue
            case.expect(f"file version of the installed {name}", build_version, info["file"])
            case.expect(f"product version of the installed {name}", build_version, info["product"])
        rc, out, err = self.installed_dllink(folder, "--version")
        case.expect("dllink --version (exit code, output)", (0, f"dllink {self.version}"),
                    (rc, out.strip()))
        self.check_dllink_list(case, folder)
        self.uninstall(case, self.version)
        case.expect(f"{folder} after the uninstall", False, os.path.exists(self.prefix.unix(folder)))
        self.expect_state(case, before, "by install and uninstall")

    def check_dllink_list(self, case, folder):
        """The installed dllink reads the sample definitions through the
        installed module, named with --dll: each gives a link."""
        module = folder + r"\ocrrelay.dll"
        args = ["list", "--module", "ocrrelay", "--dll", module]
        rc, out, err = self.installed_dllink(folder, *args)
        shown = f"dllink {' '.join(args)}"
        case.expect(f"exit code of {shown} (output:\n{out}{err})", 0, rc)
        case.expect(f"{shown} names the installed module", True, module.lower() in out.lower())
        for name in SAMPLE_DEFINITIONS:
            lines = [line.strip() for line in out.splitlines() if line.split()[:1] == [name]]
            verdicts = ["created" if line[len(name):].strip().startswith("created ") else line
                        for line in lines]
            case.expect(f"{shown}: the verdict of {name}", ["created"], verdicts)

    def case_upgrade(self, case):
        """An upgrade into the folder of the first install, which names none,
        replaces its files, even one changed since; a downgrade is refused."""
        folder = HOST_FOLDER + r"\Links"
        before = self.state()
        self.install(case, self.version, "INSTALLDIR=" + folder)
        self.expect_installed(case, self.version, folder)
        changed = self.prefix.unix(folder + r"\ocrrelay.dll")
        with open(changed, "ab") as out:
            out.write(b"changed after the install")
        self.install(case, self.higher)
        self.expect_installed(case, self.higher, folder)
        case.expect(f"{DEFAULT_FOLDER} after an upgrade of {folder}", False,
                    os.path.exists(self.prefix.unix(DEFAULT_FOLDER)))
        between = self.state()
        rc = self.msiexec(case, "/i", self.packages[self.version])
        case.expect(f"{case.last_command} over {self.higher} refused (exit code not 0)", True, rc != 0)
        self.expect_installed(case, self.higher, folder)
        self.expect_state(case, between, "by the refused downgrade")
        self.uninstall(case, self.higher)
        case.expect(f"{folder} after the uninstall", False, os.path.exists(self.prefix.unix(folder)))
        self.expect_state(case, before, "by install, upgrade and uninstall")

    def case_host_location(self, case, present, properties, upgrade, expected):
        """The host-location values: written only when asked and missing,
        kept by an upgrade, removed by the uninstall only when written."""
        initial = self.state()
        created = []
        try:
            for (key, name), data in present.items():
                created.append(self.topmost_missing(key) or (key, name))
                rc, out, err = self.prefix.wine("reg", "add", key, "/v", name, "/d", data, "/f")
                case.require(f"reg add {key} /v {name} (the host's value)", 0, rc)
            before = self.state()
            self.install(case, self.version, *properties)
            versions = [self.version]
            if upgrade:
                self.install(case, self.higher)
                versions.append(self.higher)
            for (key, name), data in expected.items():
                case.expect(f"{key} {name} after installing {' then '.join(versions)}",
                            None if data is None else reg_string(data), self.prefix.value(key, name))
            self.uninstall(case, versions[-1])
            self.expect_state(case, before, "by install and uninstall")
        finally:
            for entry in created:
                if isinstance(entry, tuple):
                    self.prefix.wine("reg", "delete", entry[0], "/v", entry[1], "/f")
                else:
                    self.prefix.wine("reg", "delete", entry, "/f")
        self.expect_state(case, initial, "by the case and its clean-up")

    def topmost_missing(self, key):
        """The outermost key of key's path that is not there yet, or None."""
        parts = key.split("\\")
        for length in range(2, len(parts) + 1):
            partial = "\\".join(parts[:length])
            rc, _, _ = self.prefix.wine("reg", "query", partial)
            if rc != 0:
                return partial
        return None

    def case_wow64(self, case):
        """On 64-bit Windows, in a 64-bit prefix of its own: the files in the
        32-bit Program Files, the package's values and the host-location
        values in the 32-bit view, where the modules read them, the installed
        dllink on the definitions imported there, and nothing left after the
        uninstall."""
        wow64 = Prefix(os.path.join(self.work, "prefix-wow64"), "win64")
        win32, saved = self.prefix, (self.user_files, self.definitions)
        self.prefix = wow64
        try:
            wow64.create()
            self.import_samples()
            folder = r"C:\Program Files (x86)\Docklyn Links"
            before = self.state()
            self.install(case, self.version, "HOSTUTILITIES=" + HOST_DIR)
            self.expect_installed(case, self.version, folder)
            for (key, name), data in [(HOST_UTILITIES, HOST_DIR), (HOST_LIBRARY, "ZEZIROD3.DLL"),
                                      ((RECORD, "InstallDir"), folder + "\\")]:
                case.expect(f"{wow64.view(key)} {name}", reg_string(data),
                            wow64.value(wow64.view(key), name))
            self.check_dllink_list(case, folder)
            self.uninstall(case, self.version)
            self.expect_state(case, before, "by install and uninstall")
        finally:
            self.prefix, (self.user_files, self.definitions) = win32, saved
            wow64.remove()

    def case_damaged(self, case, damage):
        """A damaged package is refused and installs nothing."""
        with open(self.packages[self.version], "rb") as package:
            data = damage(self, package.read())
        damaged = os.path.join(self.work, "damaged.msi")
        with open(damaged, "wb") as out:
            out.write(data)
        before = self.state()
        rc = self.msiexec(case, "/i", damaged)
        case.expect(f"{case.last_command} refused (exit code not 0)", True, rc != 0)
        case.expect("installed products of ours", {}, self.products())
        self.expect_state(case, before, "by the refused install")


def cut_in_half(tester, data):
    return data[:len(data) // 2]


def not_a_package(tester, data):
    with open(tester.zip_path, "rb") as other:
        return other.read()


def cabinet_changed(tester, data):
    """Bytes inside the compressed files of the embedded cabinet changed."""
    start = data.find(b"MSCF")
    if start < 0:
        raise RuntimeError("the MSI holds no cabinet")
    middle = start + (len(data) - start) // 2
    return data[:middle] + bytes(b ^ 0x5A for b in data[middle:middle + 4096]) + data[middle + 4096:]


HOST_DIR = r"C:\Docklyn\Utilities"
# The host's own folder, which its set-up made: the named install folders
# lie in it, as the folder a host loads its link modules from would.
HOST_FOLDER = r"C:\Docklyn"
HOST_VALUES_PRESENT = {HOST_UTILITIES: r"D:\Host\Utilities", HOST_LIBRARY: "HOSTLINK.DLL"}


def cases(t):
    """(name, function) of every case: tables of rows run through one case."""
    folders = [
        ("install into the default folder and remove", DEFAULT_FOLDER, []),
        ("install into a named folder and remove", HOST_FOLDER + r"\Link Modules",
         ["INSTALLDIR=" + HOST_FOLDER + r"\Link Modules"]),
    ]
    for name, folder, properties in folders:
        yield name, lambda case, f=folder, p=properties: t.case_install_and_remove(case, f, p)
    yield "upgrade into the same folder, downgrade refused", t.case_upgrade
    on = ["HOSTUTILITIES=" + HOST_DIR]
    host = [
        # name, values there before, properties, upgrade, values expected after the install
        ("host location off: nothing written", {}, [], False,
         {HOST_UTILITIES: None, HOST_LIBRARY: None}),
        ("host location on: both written, both removed", {}, on, False,
         {HOST_UTILITIES: HOST_DIR, HOST_LIBRARY: "ZEZIROD3.DLL"}),
        ("host location on: the host's values untouched", HOST_VALUES_PRESENT, on, False,
         {HOST_UTILITIES: r"D:\Host\Utilities", HOST_LIBRARY: "HOSTLINK.DLL"}),
        ("host location on: only the missing value written",
         {HOST_UTILITIES: r"D:\Host\Utilities"}, on, False,
         {HOST_UTILITIES: r"D:\Host\Utilities", HOST_LIBRARY: "ZEZIROD3.DLL"}),
        ("host location on: kept by an upgrade that does not name it", {}, on, True,
         {HOST_UTILITIES: HOST_DIR, HOST_LIBRARY: "ZEZIROD3.DLL"}),
    ]
    for name, present, properties, upgrade, expected in host:
        yield name, (lambda case, a=present, p=properties, u=upgrade, e=expected:
                     t.case_host_location(case, a, p, u, e))
    yield "on 64-bit Windows: Program Files (x86) and the 32-bit view", t.case_wow64
    damaged = [
        ("a package cut in half is refused", cut_in_half),
        ("a file that is no package is refused", not_a_package),
        ("a package whose cabinet was changed is refused", cabinet_changed),
    ]
    for name, damage in damaged:
        yield name, lambda case, d=damage: t.case_damaged(case, d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("only", nargs="*")
    args = parser.parse_args()
    tester = Tester(args)
    shutil.rmtree(tester.work, ignore_errors=True)
    os.makedirs(tester.work)
    passed, failed = 0, []
    start = time.monotonic()
    try:
        tester.make_packages()
        tester.prefix.create()
        print(f"prefix {tester.prefix.path} ready after {time.monotonic() - start:.1f} s")
        tester.import_samples()
        baseline = tester.state()
        for name, run in cases(tester):
            if args.only and not any(part in name for part in args.only):
                continue
            case = Case(name)
            case_start = time.monotonic()
            print(f"[ RUN  ] {name}", flush=True)
            try:
                run(case)
            except CaseFailed:
                pass
            except Exception as error:  # the case stops; the others go on
                case.fail(f"{type(error).__name__}: {error}")
            seconds = time.monotonic() - case_start
            if case.failures:
                failed.append(name)
                for failure in case.failures:
                    print(f"    {failure}")
                log = getattr(case, "last_log", None)
                if log and os.path.exists(log):
                    print(f"    the last msiexec ({case.last_command}) logged, at its end:")
                    with open(log, "rb") as text:
                        lines = text.read().decode("latin-1").splitlines()
                    for line in lines[-25:]:
                        print(f"      | {line}")
                for step in tester.restore(baseline):
                    print(f"    clean-up after the failure: {step}")
                print(f"[ FAIL ] {name} ({seconds:.1f} s)", flush=True)
            else:
                passed += 1
                print(f"[   OK ] {name} ({seconds:.1f} s)", flush=True)
    finally:
        tester.prefix.remove()
        shutil.rmtree(tester.work, ignore_errors=True)
    print(f"{passed} passed, {len(failed)} failed ({time.monotonic() - start:.1f} s)")
    for name in failed:
        print(f"  failed: {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
