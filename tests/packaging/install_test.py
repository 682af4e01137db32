"""Installs the build into scratch folders and checks what landed where.

  install_test.py prefix CMAKE BUILD_DIR SOURCE_DIR VERSION GUI
      `cmake --install` under a local prefix, and under /usr staged with DESTDIR
  install_test.py deb CPACK BUILD_DIR SOURCE_DIR VERSION GUI
      builds the Debian package, checks it with lintian (no error and no
      warning), unpacks it with `dpkg -x` and runs the program from there;
      exits 77 (skipped) without dpkg-deb

GUI is 1 when pellitrane-gui is built.
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

ZSH_FOLDERS = ("site-functions", "vendor-completions")


def expected_files(zsh_folder, gui):
    files = {
        "bin/pellitrane": None,
        "share/man/man1/pellitrane.1.gz": "man/pellitrane.1",
        "share/bash-completion/completions/pellitrane": "completion/pellitrane.bash",
        f"share/zsh/{zsh_folder}/_pellitrane": "completion/_pellitrane",
        "share/doc/pellitrane/README.md": "README.md",
        "share/doc/pellitrane/scale-out.md": "docs/scale-out.md",
        "share/doc/pellitrane/database-descriptions.md": "docs/database-descriptions.md",
        "share/doc/pellitrane/nsf-store.md": "docs/nsf-store.md",
        "share/doc/pellitrane/dxl-import.md": "docs/dxl-import.md",
        "share/doc/pellitrane/dxl-export.md": "docs/dxl-export.md",
        "share/doc/pellitrane/copyright": "dist/copyright",
        "share/doc/pellitrane/changelog.Debian.gz": "dist/changelog",
        "share/lintian/overrides/pellitrane": "dist/lintian-overrides",
        "share/doc/pellitrane/examples/mail.json": "examples/mail.json",
    }
    if gui:
        files.update({
            "bin/pellitrane-gui": None,
            "share/man/man1/pellitrane-gui.1.gz": "man/pellitrane-gui.1",
            "share/applications/pellitrane-gui.desktop": "dist/pellitrane-gui.desktop",
            "share/icons/hicolor/scalable/apps/pellitrane-gui.svg": "dist/pellitrane-gui.svg",
            "share/pellitrane/sample.csv": "ui/sample.csv",
            "share/doc/pellitrane/user-guide.md": "docs/user-guide.md",
        })
    return files


def check_tree(root, zsh_folder, source_dir, version, gui):
    """Problems with the installed tree under root (the prefix)."""
    problems = []
    for path, source in expected_files(zsh_folder, gui).items():
        installed = os.path.join(root, path)
        if not os.path.isfile(installed):
            problems.append(f"{path} is missing")
            continue
        if source:
            opener = gzip.open if path.endswith(".gz") else open
            with opener(installed, "rb") as got, open(os.path.join(source_dir, source), "rb") as want:
                if got.read() != want.read():
                    problems.append(f"{path} differs from {source}")
    for other in ZSH_FOLDERS:
        if other != zsh_folder and os.path.exists(os.path.join(root, "share/zsh", other)):
            problems.append(f"zsh completion also installed into share/zsh/{other}")
    program = os.path.join(root, "bin/pellitrane")
    if os.path.isfile(program):
        done = subprocess.run([program, "--version"], capture_output=True, text=True)
        first_line = done.stdout.splitlines()[0] if done.stdout else ""
        if first_line != f"pellitrane (Pellitrane NSF Converter) {version}" or done.returncode != 0:
            problems.append(f"bin/pellitrane --version said {done.stdout!r} {done.stderr!r} "
                            f"(status {done.returncode})")
    return problems


def check_prefix_installs(cmake, build_dir, source_dir, version, gui, scratch):
    problems = []
    # (what, --prefix, DESTDIR, where the prefix lands, zsh folder)
    table = [
        ("local prefix", f"{scratch}/local", None, f"{scratch}/local", "site-functions"),
        ("/usr staged in DESTDIR", "/usr", f"{scratch}/stage", f"{scratch}/stage/usr",
         "vendor-completions"),
    ]
    for what, prefix, destdir, root, zsh_folder in table:
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        done = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix], env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            problems.append(f"{what}: cmake --install failed:\n{done.stdout}{done.stderr}")
            continue
        problems += [f"{what}: {p}" for p in check_tree(root, zsh_folder, source_dir, version, gui)]
    return problems


def check_changelog(source_dir, version):
    """The changelog's latest entry is the package's version."""
    with open(os.path.join(source_dir, "dist/changelog"), encoding="utf-8") as changelog:
        first = changelog.readline()
    if not first.startswith(f"pellitrane ({version}-1) "):
        return [f"dist/changelog starts with {first.strip()!r}, not pellitrane ({version}-1)"]
    return []


def check_lintian(deb):
    """Every error and warning lintian finds in the package."""
    if not shutil.which("lintian"):
        return ["lintian is missing (make deps installs it): the package was not checked"]
    done = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-level", ">=warning",
                           deb], capture_output=True, text=True)
    if done.returncode != 0:
        return [f"lintian found errors or warnings:\n{done.stdout}{done.stderr}"]
    return []


def check_package(cpack, build_dir, source_dir, version, gui, scratch):
    if not shutil.which("dpkg-deb"):
        print("dpkg-deb is missing: skipped")
        sys.exit(77)
    done = subprocess.run([cpack, "-G", "DEB", "-B", f"{scratch}/package",
                           "--config", f"{build_dir}/CPackConfig.cmake"],
                          capture_output=True, text=True)
    packages = [name for name in os.listdir(f"{scratch}/package") if name.endswith(".deb")] \
        if os.path.isdir(f"{scratch}/package") else []
    if done.returncode != 0 or len(packages) != 1:
        return [f"cpack made {packages}:\n{done.stdout}{done.stderr}"]
    deb = f"{scratch}/package/{packages[0]}"

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True,
                              text=True).stdout.strip()

    problems = []
    if field("Package") != "pellitrane" or field("Version") != f"{version}-1":
        problems.append(f"package {field('Package')} {field('Version')}, "
                        f"expected pellitrane {version}-1")
    depends = {entry.split()[0] for entry in field("Depends").split(", ") if entry}
    wanted = {"libsqlite3-0", "libstdc++6"} | ({"libqt6widgets6"} if gui else set())
    problems += [f"Depends ({field('Depends')}) lacks {name}" for name in sorted(wanted - depends)]
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        path = line.split()[5]
        if not (path == "./" or path.startswith("./usr/")) or path.startswith("./usr/local"):
            problems.append(f"the package holds {path}, outside /usr")
    problems += check_changelog(source_dir, version)
    problems += check_lintian(deb)
    subprocess.run(["dpkg", "-x", deb, f"{scratch}/root"], check=True)
    problems += check_tree(f"{scratch}/root/usr", "vendor-completions", source_dir, version, gui)
    return problems


def main():
    mode, tool, build_dir, source_dir, version, gui = sys.argv[1:7]
    check = {"prefix": check_prefix_installs, "deb": check_package}[mode]
    with tempfile.TemporaryDirectory() as scratch:
        problems = check(tool, build_dir, source_dir, version, gui == "1", scratch)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
