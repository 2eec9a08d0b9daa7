#!/usr/bin/env python3
"""The release maker (packaging/make_release.py), natively: two runs on the
same files give the same MSI, zip and SHA256SUMS byte for byte, whatever the
time stamps of the inputs and wherever they run; the zip holds the MSI's
files, sorted, without extra fields, at the given time; the MSI is a 32-bit
per-machine package whose upgrade code stays and whose product code changes
with the version; the binaries carry no link time; the user guide is the
README's; a version an MSI cannot carry is refused.

  release_test.py --bin BUILD/bin --version X.Y.Z --work DIR
"""
import argparse
import datetime
import os
import shutil
import subprocess
import sys
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The packaging scripts are imported from the sources, which stay as they are.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, "packaging"))
import make_release  # noqa: E402
import pe_version  # noqa: E402

EPOCH = 1767225600  # 2026-01-01 00:00:00 UTC, an even second as DOS times are


class Checks:
    def __init__(self):
        self.failures = []
        self.count = 0

    def expect(self, what, expected, found):
        self.count += 1
        if expected != found:
            self.failures.append(f"{what}:\n    expected {expected!r}\n    found    {found!r}")


def read(path):
    with open(path, "rb") as data:
        return data.read()


def properties(msi):
    return {row[0]: row[1] for row in make_release.msi_table(msi, "Property")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = Checks()
    version = args.version
    top = f"docklyn-links-{version}"
    try:
        # The second run takes copies of the binaries with other time stamps,
        # from another directory, into other directories.
        copies = os.path.join(work, "bin-copy")
        os.makedirs(copies)
        for name in make_release.BINARIES:
            shutil.copyfile(os.path.join(args.bin, name), os.path.join(copies, name))
            os.utime(os.path.join(copies, name), (EPOCH + 86400 * 30, EPOCH + 86400 * 30))
        first = make_release.make_release(version, os.path.abspath(args.bin),
                                          os.path.join(work, "one"), os.path.join(work, "stage-one"),
                                          EPOCH)
        second = make_release.make_release(version, copies, os.path.join(work, "two", "out"),
                                           os.path.join(work, "two", "stage"), EPOCH)
        for one, two in zip(first, second):
            checks.expect(f"{os.path.basename(one)} the same in two runs", True, read(one) == read(two))

        msi, zip_path, sums = first
        stage = os.path.join(work, "stage-one", top)
        staged = make_release.staged_files(stage)

        # The zip: the MSI's files under one folder, sorted, at the epoch, no
        # extra fields, the staged bytes.
        with zipfile.ZipFile(zip_path) as archive:
            entries = archive.infolist()
            names = [entry.filename for entry in entries]
            checks.expect("zip entries, in order", [f"{top}/{path}" for path in staged], names)
            stamp = datetime.datetime.fromtimestamp(EPOCH, datetime.timezone.utc).timetuple()[:6]
            checks.expect("zip entries not at the epoch", [],
                          [e.filename for e in entries if e.date_time != stamp])
            checks.expect("zip entries with extra fields", [],
                          [e.filename for e in entries if e.extra])
            checks.expect("zip entries other than the staged files", [],
                          [e.filename for e in entries
                           if archive.read(e) != read(os.path.join(stage, e.filename[len(top) + 1:]))])
        packaged = make_release.msi_files(msi)
        checks.expect("the MSI's files (path: size)",
                      {path: os.path.getsize(os.path.join(stage, path)) for path in staged}, packaged)
        for name in make_release.BINARIES + ["README.md"]:
            checks.expect(f"{name} in the package", True, name in packaged)
        checks.expect("samples in the package", sorted(os.listdir(os.path.join(SOURCE, "docs", "samples"))),
                      sorted(p.split("/")[-1] for p in packaged if p.startswith("docs/samples/")))

        # SHA256SUMS as sha256sum -c reads it, naming both artefacts.
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=os.path.dirname(sums),
                               capture_output=True, text=True)
        checks.expect(f"sha256sum -c SHA256SUMS ({check.stdout}{check.stderr})", 0, check.returncode)
        checks.expect("files named by SHA256SUMS", sorted([f"{top}.msi", f"{top}.zip"]),
                      sorted(line.split()[1] for line in read(sums).decode().splitlines()))

        # A 32-bit per-machine package; one upgrade code, a product code per
        # version, the same for one version; the downgrade refused with a text.
        higher = version.rsplit(".", 1)[0] + "." + str(int(version.rsplit(".", 1)[1]) + 1)
        other = make_release.make_release(higher, os.path.abspath(args.bin), os.path.join(work, "higher"),
                                          os.path.join(work, "stage-higher"), EPOCH)[0]
        info = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True).stdout
        checks.expect("the summary's platform", True, "Template: Intel;1033" in info)
        mine, theirs = properties(msi), properties(other)
        checks.expect("ALLUSERS (per machine)", "1", mine.get("ALLUSERS"))
        checks.expect("ProductVersion", version, mine.get("ProductVersion"))
        checks.expect("the upgrade code of two versions", mine.get("UpgradeCode"), theirs.get("UpgradeCode"))
        checks.expect("the product codes of two versions differ", True,
                      mine.get("ProductCode") != theirs.get("ProductCode"))
        checks.expect("the product code of a version in two runs", mine.get("ProductCode"),
                      properties(second[0]).get("ProductCode"))
        conditions = make_release.msi_table(msi, "LaunchCondition")
        checks.expect("a launch condition refusing a downgrade, with its text", True,
                      any("WIX_DOWNGRADE_DETECTED" in row[0] and "newer version" in row[1]
                          for row in conditions))
        secure = mine.get("SecureCustomProperties", "").split(";")
        checks.expect("public properties an elevated install takes", [],
                      [p for p in make_release.SECURE_PROPERTIES if p not in secure])

        # No link time in the binaries: the same sources give the same files.
        for name in make_release.BINARIES:
            checks.expect(f"PE time stamp of {name}", 0, pe_version.pe_timestamp(os.path.join(stage, name)))

        # The user guide: the README's title, introduction and User guide,
        # with the release named, no Developer guide, and its pictures.
        guide = read(os.path.join(stage, "README.md")).decode("utf-8")
        readme = read(os.path.join(SOURCE, "README.md")).decode("utf-8")
        checks.expect("the guide's first line", readme.splitlines()[0], guide.splitlines()[0])
        checks.expect("the guide names the release", True, f"Release {version}." in guide)
        checks.expect("the guide's sections", (True, True, False, False),
                      ("\n## User guide\n" in guide, "\n### Installing a release\n" in guide,
                       "\n## Developer guide\n" in guide, "\n## Two commands\n" in guide))
        user_guide = readme[readme.index("\n## User guide\n"):readme.index("\n## Developer guide\n")]
        checks.expect("the README's User guide whole in the guide", True, user_guide in guide)
        checks.expect("pictures the guide shows that are not in the package", [],
                      [p for p in make_release.PICTURE.findall(guide) if p not in packaged])

        # Versions an MSI cannot carry are refused before anything is made.
        for bad in ["1.0", "1.0.0.1", "v1.0.0", "256.0.0", "1.256.0", "1.0.65536"]:
            try:
                make_release.make_release(bad, os.path.abspath(args.bin), os.path.join(work, "bad"),
                                          os.path.join(work, "stage-bad"), EPOCH)
                refused = False
            except make_release.ReleaseError:
                refused = True
            checks.expect(f"version {bad!r} refused", True, refused)
        checks.expect("files made for a refused version", False, os.path.exists(os.path.join(work, "bad")))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in checks.failures:
        print(failure)
    print(f"{checks.count - len(checks.failures)} passed, {len(checks.failures)} failed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
