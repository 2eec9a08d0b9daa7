#!/usr/bin/env python3
"""Makes the release of the built modules and tools:

  docklyn-links-X.Y.Z.msi   the Windows Installer package (wixl, from
                            packaging/docklyn-links.wxs)
  docklyn-links-X.Y.Z.zip   the same files in the same layout, under a folder
                            docklyn-links-X.Y.Z/
  SHA256SUMS                both, in the form sha256sum -c reads

  packaging/make_release.py --version X.Y.Z --bin BUILD/bin --out DIR
                            [--work STAGING_DIR] [--epoch SECONDS]

The version is CMake's project version (the `release` target passes it).
Everything is made reproducible: the staged files carry the time stamp
--epoch (default SOURCE_DATE_EPOCH, else the time of the source tree's last
commit), the zip lists its entries sorted without extra fields, the MSI's
product and package codes are derived from the version and the contents, and
wixl and msibuild see that time as the time of day (faketime) for the MSI's
summary, so two runs on one commit give the same files byte for byte.
"""
import argparse
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

sys.dont_write_bytecode = True  # no cache files in the sources
import pe_version  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WXS = os.path.join(SOURCE, "packaging", "docklyn-links.wxs")

NAME = "docklyn-links"
# The namespace of the codes derived here: a product code per version, a
# package code per content. The upgrade code, one for every version, is in
# the .wxs.
CODE_NAMESPACE = uuid.UUID("4F8DE74C-DA9F-4770-A7DE-6E0AD63684FC")

BINARIES = ["ocrrelay.dll", "profrelay.dll", "dllink.exe", "dltrace.exe"]
# The modules are linked stripped; the tools keep their symbols in the build
# and are stripped here.
STRIPPED_HERE = ["dllink.exe", "dltrace.exe"]

# wixl writes no component conditions. The host-location values are written
# only when HOSTUTILITIES names a directory and the value is not there yet,
# or when an earlier install of ours wrote it (its note in our record), so
# that an upgrade keeps what that install wrote and an uninstall finds it
# again to remove it. A value the package did not write is never touched.
COMPONENT_CONDITIONS = {
    "HostUtilities": "PREV_HOSTUTILITIES OR (HOSTUTILITIES AND NOT HOST_ORBUTILITIES)",
    "HostLibrary": "PREV_HOSTLIBRARY OR (HOSTUTILITIES AND NOT HOST_LIBRARYNAME)",
}
# Public properties that an install run elevated for a user takes from the
# command line.
SECURE_PROPERTIES = ["INSTALLDIR", "HOSTUTILITIES"]

VERSION = re.compile(r"^(\d+)\.(\d+)\.(\d+)$")
PICTURE = re.compile(r"\]\((docs/[^)\s]+)\)")


class ReleaseError(Exception):
    pass


def check_version(version):
    """An MSI product version: major and minor at most 255, build 65535."""
    match = VERSION.match(version)
    if not match:
        raise ReleaseError(f"version {version!r} is not x.y.z")
    major, minor, build = (int(part) for part in match.groups())
    if major > 255 or minor > 255 or build > 65535:
        raise ReleaseError(f"version {version}: an MSI takes at most 255.255.65535")


def product_code(version):
    return "{%s}" % str(uuid.uuid5(CODE_NAMESPACE, f"product {version}")).upper()


def commit_time(source):
    out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.strip():
        raise ReleaseError("no --epoch, no SOURCE_DATE_EPOCH and no git commit to take the time from")
    return int(out.stdout.strip())


def user_guide(readme, version):
    """The README's title and introduction, a release line and its User guide."""
    lines = readme.splitlines(keepends=True)

    def heading(title):
        try:
            return lines.index(title + "\n")
        except ValueError:
            raise ReleaseError(f"README.md has no heading {title!r}")

    intro_end = heading("## Two commands")
    guide, developer = heading("## User guide"), heading("## Developer guide")
    release = (f"Release {version}. This is the user guide of the README of the sources; "
               "the samples it names are in `docs/samples/` beside it.\n\n")
    return "".join(lines[:2] + [release] + lines[2:intro_end] + lines[guide:developer])


def staged_files(stage):
    """Every file under stage, as sorted paths relative to it with '/'."""
    found = []
    for folder, _, files in os.walk(stage):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), stage).replace(os.sep, "/"))
    return sorted(found)


def stage_release(bin_dir, stage, version, epoch):
    if os.path.exists(stage):
        shutil.rmtree(stage)
    os.makedirs(os.path.join(stage, "docs", "samples"))
    for name in BINARIES:
        source = os.path.join(bin_dir, name)
        if not os.path.isfile(source):
            raise ReleaseError(f"{source} is missing: build the targets ocrrelay, profrelay, dllink, dltrace")
        target = os.path.join(stage, name)
        if name in STRIPPED_HERE:
            # strip stamps the PE header with SOURCE_DATE_EPOCH, else the time
            # of day; 0 is what the linker writes into the modules.
            subprocess.run(["i686-w64-mingw32-strip", "-o", target, source], check=True,
                           env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
        else:
            shutil.copyfile(source, target)
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        guide = user_guide(readme.read(), version)
    with open(os.path.join(stage, "README.md"), "w", encoding="utf-8", newline="\n") as out:
        out.write(guide)
    for picture in sorted(set(PICTURE.findall(guide))):
        shutil.copyfile(os.path.join(SOURCE, picture), os.path.join(stage, picture))
    samples = os.path.join(SOURCE, "docs", "samples")
    for name in sorted(os.listdir(samples)):
        shutil.copyfile(os.path.join(samples, name), os.path.join(stage, "docs", "samples", name))
    # The same modes and times whoever builds it and whenever.
    for folder, dirs, files in os.walk(stage):
        for name in files:
            os.chmod(os.path.join(folder, name), 0o644)
            os.utime(os.path.join(folder, name), (epoch, epoch))
        os.chmod(folder, 0o755)
    for folder, _, _ in os.walk(stage, topdown=False):
        os.utime(folder, (epoch, epoch))


def content_digest(stage):
    digest = hashlib.sha256()
    with open(WXS, "rb") as wxs:
        digest.update(wxs.read())
    for name, condition in sorted(COMPONENT_CONDITIONS.items()):
        digest.update(f"{name}={condition}\0".encode())
    for path in staged_files(stage):
        digest.update(path.encode() + b"\0")
        with open(os.path.join(stage, path), "rb") as data:
            digest.update(hashlib.sha256(data.read()).digest())
    return digest.hexdigest()


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise ReleaseError(f"{' '.join(command)} failed ({result.returncode}):\n"
                           f"{result.stdout}{result.stderr}")
    return result.stdout


def at_epoch(command, epoch):
    """command, run with the clock stopped at epoch (UTC)."""
    stamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    return ["faketime", stamp.strftime("%Y-%m-%d %H:%M:%S")] + command


def msi_table(msi, table):
    """The rows of an MSI table as lists of strings (msiinfo's export)."""
    text = run(["msiinfo", "export", msi, table])
    return [line.split("\t") for line in text.splitlines()[3:]]


def long_name(name):
    return name.split("|")[-1]


def msi_files(msi):
    """The MSI's files as {path below INSTALLDIR: size}."""
    directories = {row[0]: (row[1], long_name(row[2])) for row in msi_table(msi, "Directory")}

    def path_of(directory):
        parts = []
        while directory != "INSTALLDIR":
            parent, name = directories[directory]
            parts.append(name)
            directory = parent
        return "/".join(reversed(parts))

    components = {row[0]: row[2] for row in msi_table(msi, "Component")}
    files = {}
    for row in msi_table(msi, "File"):
        folder = path_of(components[row[1]])
        files["/".join(filter(None, [folder, long_name(row[2])]))] = int(row[3])
    return files


def build_msi(stage, msi, version, epoch):
    if os.path.exists(msi):
        os.remove(msi)
    utc = dict(os.environ, TZ="UTC")
    # wixl takes the sources relative to the directory it runs in.
    run(at_epoch(["wixl", "-a", "x86", "-D", f"Version={version}",
                  "-D", f"ProductCode={product_code(version)}",
                  "-D", f"StageDir={os.path.basename(stage)}", "-o", msi, WXS], epoch),
        cwd=os.path.dirname(stage), env=utc)
    queries = [f"UPDATE `Component` SET `Condition` = '{condition}' WHERE `Component` = '{name}'"
               for name, condition in sorted(COMPONENT_CONDITIONS.items())]
    secure = dict((row[0], row[1]) for row in msi_table(msi, "Property")).get("SecureCustomProperties", "")
    secure = ";".join(filter(None, secure.split(";") + SECURE_PROPERTIES))
    queries.append(f"UPDATE `Property` SET `Value` = '{secure}' WHERE `Property` = 'SecureCustomProperties'")
    # Versioned files (those with a version resource) for the installer's
    # file rules; wixl leaves the column empty.
    for name in BINARIES:
        try:
            version_info = pe_version.read_version(os.path.join(stage, name))
        except pe_version.PeError:
            continue
        queries.append(f"UPDATE `File` SET `Version` = '{pe_version.dotted(version_info['file'])}', "
                       f"`Language` = '1033' WHERE `File` = '{name}'")
    for query in queries:
        run(at_epoch(["msibuild", msi, "-q", query], epoch), env=utc)
    package_code = "{%s}" % str(uuid.uuid5(CODE_NAMESPACE, f"package {version} {content_digest(stage)}")).upper()
    run(at_epoch(["msibuild", msi, "-s", f"Docklyn link modules {version}", "Docklyn link modules",
                  "Intel;1033", package_code], epoch), env=utc)
    sequence = {row[0]: int(row[2]) for row in msi_table(msi, "InstallExecuteSequence")}
    order = [sequence.get(action, -1) for action in
             ("NoteGivenInstallDir", "AppSearch", "KeepInstallDir", "KeepHostUtilities",
              "CostFinalize", "NoteInstallLocation", "InstallValidate", "RemoveExistingProducts",
              "InstallInitialize")]
    if sorted(order) != order or -1 in order:
        raise ReleaseError(f"{msi}: the execute sequence is out of order: {sequence}")
    conditions = {row[0]: row[4] for row in msi_table(msi, "Component")}
    for name, condition in COMPONENT_CONDITIONS.items():
        if conditions.get(name) != condition:
            raise ReleaseError(f"{msi}: component {name} has condition {conditions.get(name)!r}, "
                               f"not {condition!r}")
    staged = {path: os.path.getsize(os.path.join(stage, path)) for path in staged_files(stage)}
    packaged = msi_files(msi)
    if staged != packaged:
        missing = sorted(set(staged) - set(packaged))
        extra = sorted(set(packaged) - set(staged))
        resized = sorted(p for p in set(staged) & set(packaged) if staged[p] != packaged[p])
        raise ReleaseError(f"{WXS} does not list the staged files: not in the MSI {missing}, "
                           f"not staged {extra}, other size {resized}")


def build_zip(work, top, zip_path):
    if os.path.exists(zip_path):
        os.remove(zip_path)
    entries = "".join(f"{top}/{path}\n" for path in staged_files(os.path.join(work, top)))
    # -X: no extra fields (owner, extended times); -D: no folder entries; the
    # entries in the sorted order of stdin; DOS times read in UTC.
    run(["zip", "-X", "-D", "-q", "-@", zip_path], cwd=work, input=entries,
        env=dict(os.environ, TZ="UTC"))


def sha256_of(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def make_release(version, bin_dir, out, work, epoch):
    check_version(version)
    top = f"{NAME}-{version}"
    os.makedirs(out, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    stage = os.path.join(work, top)
    stage_release(bin_dir, stage, version, epoch)
    msi = os.path.join(out, f"{top}.msi")
    zip_path = os.path.join(out, f"{top}.zip")
    build_msi(stage, msi, version, epoch)
    build_zip(work, top, zip_path)
    sums = os.path.join(out, "SHA256SUMS")
    with open(sums, "w", encoding="ascii", newline="\n") as out_file:
        for artefact in sorted([msi, zip_path]):
            out_file.write(f"{sha256_of(artefact)}  {os.path.basename(artefact)}\n")
    return msi, zip_path, sums


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", required=True, help="the release version, x.y.z")
    parser.add_argument("--bin", required=True, help="the build's bin directory")
    parser.add_argument("--out", required=True, help="where the MSI, zip and SHA256SUMS go")
    parser.add_argument("--work", help="the staging directory (default: a temporary one)")
    parser.add_argument("--epoch", type=int, help="the files' time stamp, seconds since 1970")
    args = parser.parse_args()
    epoch = args.epoch
    if epoch is None:
        epoch = int(os.environ["SOURCE_DATE_EPOCH"]) if os.environ.get("SOURCE_DATE_EPOCH") \
            else commit_time(SOURCE)
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="release-stage-")
    try:
        for path in make_release(args.version, os.path.abspath(args.bin), os.path.abspath(args.out),
                                 work, epoch):
            print(path)
    except (ReleaseError, subprocess.CalledProcessError) as error:
        print(f"make_release: {error}", file=sys.stderr)
        return 1
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
