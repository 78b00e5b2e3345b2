#!/usr/bin/python3
"""The Debian package as a user gets it: built by CPack from the build folder
under a strict umask, the mode of every entry checked, unpacked into a scratch
root, its desktop entry and metainfo checked by Debian's validators and
for their English and Chinese texts, and the unpacked program started to its
first window with a fresh home, away from the build tree.

It runs as its ctest, `ctest --test-dir build -R install.package`, under the display and
session bus program_support describes.
"""
import argparse
import codecs
import configparser
import glob
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from program_support import TITLE, Env, check, wait_until  # noqa: E402

APP_ID = "local.quor.app"
# Every file the package may hold; anything else (a test, a tool, a benchmark, a
# fake server) is a fault.
PACKAGE_FILES = {
    "usr/bin/vorn",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
}
# The control fields the package must carry.
FIELDS = {"Package": "vorn", "Version": "0.1.0", "Section": "games", "Recommends": "fonts-noto-cjk"}
SUMMARY = "VORN — League companion"
# Libraries the program links, whose packages Depends must name.
MUST_DEPEND = ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libsqlite3-0", "libsecret-1-0")
# Packages only the tests use: none may be a dependency of the program.
TEST_ONLY = ("webkit2gtk-driver", "chromium", "openbox", "imagemagick", "xdotool", "xvfb",
             "ibus", "libgtest", "libgmock", "libbenchmark", "libcpp-httplib", "python3")
# The program's locales on a desktop: the plain C locale and the Chinese one.
LOCALES = ("C", "zh_CN.UTF-8")
# The builder's umask while CPack runs: the strictest a builder may have. The
# package's modes must not depend on it, since dpkg creates the folders it lacks
# with the modes the package gives.
BUILD_UMASK = 0o077
# The mode every entry of the package must have, by its kind; the programs are
# the only files that may be run.
DIR_MODE, FILE_MODE, PROGRAM_MODE = 0o755, 0o644, 0o755
PROGRAMS = {"usr/bin/vorn"}
# The English name the interface gives itself, and the locale suffix of the
# Chinese texts: the interface speaks Chinese to every Chinese locale.
ENGLISH_NAME = "VORN"
CHINESE = "zh"
# The texts a menu shows, by desktop-entry key and locale suffix ("" for the text
# of every other locale), and the language each is in: the name is the window's
# title everywhere but in English; what it is, is said in English everywhere but
# in Chinese.
ENTRY_TEXTS = [("Name", "", "zh"), ("Name", "en", "en"),
               ("GenericName", "", "en"), ("GenericName", CHINESE, "zh"),
               ("Comment", "", "en"), ("Comment", CHINESE, "zh")]
# The metainfo's texts and the desktop entry's key each must say the same as, in
# every language either carries.
META_TEXTS = {"name": "Name", "summary": "Comment"}
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def build_package(build_dir, out_dir):
    r = run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
             "-B", out_dir], umask=BUILD_UMASK)
    check(r.returncode == 0, f"cpack failed:\n{r.stdout}{r.stderr}")
    debs = glob.glob(os.path.join(out_dir, "*.deb"))
    check(len(debs) == 1, f"cpack made {debs}, not one package")
    return debs[0]


def check_control(deb):
    fields = {name: run(["dpkg-deb", "-f", deb, name]).stdout.strip()
              for name in (*FIELDS, "Description", "Depends", "Maintainer")}
    for name, want in FIELDS.items():
        check(fields[name] == want, f"{name} is {fields[name]!r}, not {want!r}")
    check(fields["Description"].splitlines()[0] == SUMMARY,
          f"the description starts {fields['Description'].splitlines()[:1]}, not {SUMMARY!r}")
    check(len(fields["Description"].splitlines()) > 1, "the description has no long text")
    check(fields["Maintainer"], "no maintainer")
    depends = [d.strip().split()[0] for d in fields["Depends"].replace("|", ",").split(",")
               if d.strip()]
    for lib in MUST_DEPEND:
        check(lib in depends, f"Depends lacks {lib}: {fields['Depends']}")
    for name in depends:
        check(not name.startswith(TEST_ONLY), f"Depends names the test package {name}")
    print(f"package {os.path.basename(deb)}: {os.path.getsize(deb)} bytes")
    print(f"Depends: {fields['Depends']}")


def check_contents(deb, root):
    r = run(["dpkg-deb", "-x", deb, root])
    check(r.returncode == 0, f"dpkg-deb -x failed: {r.stderr}")
    files = set()
    for dirpath, _, names in os.walk(root):
        files.update(os.path.relpath(os.path.join(dirpath, n), root) for n in names)
    check(files == PACKAGE_FILES, f"the package holds {sorted(files - PACKAGE_FILES)} more and "
          f"lacks {sorted(PACKAGE_FILES - files)}")


def tar_members(deb, part):
    """The entries of the package's data (`--fsys-tarfile`) or control
    (`--ctrl-tarfile`) archive, their names without the leading "./"."""
    r = subprocess.run(["dpkg-deb", part, deb], capture_output=True)
    check(r.returncode == 0, f"dpkg-deb {part} failed: {r.stderr.decode(errors='replace')}")
    with tarfile.open(fileobj=io.BytesIO(r.stdout)) as tar:
        members = tar.getmembers()
    for m in members:
        m.name = os.path.normpath(m.name)
    return members


def check_modes(deb):
    """Every entry of both archives has the mode of its kind: folders 0755, files
    0644, the programs 0755 (and nothing else, no link or device)."""
    wrong = []
    for part in ("--fsys-tarfile", "--ctrl-tarfile"):
        for m in tar_members(deb, part):
            if m.isdir():
                want = DIR_MODE
            elif m.isfile():
                want = PROGRAM_MODE if part == "--fsys-tarfile" and m.name in PROGRAMS else FILE_MODE
            else:
                wrong.append(f"{m.name} (type {m.type!r}, neither folder nor file)")
                continue
            if m.mode & 0o7777 != want:
                wrong.append(f"{m.name} {m.mode & 0o7777:04o}, not {want:04o}")
    check(not wrong, f"the package built under umask {BUILD_UMASK:03o} has entries of the wrong "
          "mode:\n  " + "\n  ".join(wrong))


def validate(root):
    """Debian's validators on the installed desktop entry and metainfo; their
    remarks below errors are printed, not failed."""
    desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    for cmd in (["desktop-file-validate", desktop],
                ["appstreamcli", "validate", "--no-net", "--pedantic", metainfo]):
        r = run(cmd)
        print(f"$ {' '.join(cmd[:-1])} {os.path.basename(cmd[-1])} (exit {r.returncode})")
        print((r.stdout + r.stderr).strip() or "(no output)")
        check(r.returncode == 0, f"{cmd[0]} failed")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(root):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(root, f"usr/share/applications/{APP_ID}.desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


def check_names_agree(root):
    """The metainfo, the desktop entry and the icon theme name one another."""
    entry = desktop_entry(root)
    meta = ET.parse(os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")).getroot()
    check(meta.findtext("id") == APP_ID, f"metainfo id {meta.findtext('id')!r}")
    launchable = meta.find("launchable[@type='desktop-id']")
    check(launchable is not None and launchable.text == f"{APP_ID}.desktop",
          "metainfo's launchable is not the desktop entry")
    check(meta.find("metadata_license") is not None, "metainfo has no metadata licence")
    check(entry["Name"] == TITLE, f"desktop Name {entry['Name']!r}")
    check(entry["Categories"], "desktop entry has no categories")
    icons = glob.glob(os.path.join(root, f"usr/share/icons/hicolor/*/apps/{entry['Icon']}.png"))
    check(icons, f"no icon {entry['Icon']} in the hicolor theme")
    for icon in icons:
        folder = os.path.basename(os.path.dirname(os.path.dirname(icon)))
        size = "{}x{}".format(*png_size(icon))
        check(folder == size, f"{icon} is {size}")


def is_chinese(text):
    return any("\u4e00" <= c <= "\u9fff" for c in text)


def entry_texts(entry, key):
    """The desktop entry's `key` by locale suffix ("" for the plain key)."""
    texts = {}
    for name, value in entry.items():
        base, _, suffix = name.partition("[")
        if base == key:
            texts[suffix.rstrip("]")] = value
    return texts


def check_languages(root):
    """An English and a Chinese menu each say the program's name and what it is
    in their own language, and the metainfo says the same as the desktop entry."""
    entry = desktop_entry(root)
    for key, suffix, language in ENTRY_TEXTS:
        text = entry_texts(entry, key).get(suffix, "")
        shown = f"{key}[{suffix}]" if suffix else key
        check(text, f"the desktop entry has no {shown}")
        check(is_chinese(text) == (language == "zh"),
              f"the desktop entry's {shown} {text!r} is not in {language}")
    check(entry_texts(entry, "Name")["en"] == ENGLISH_NAME,
          f"Name[en] is {entry_texts(entry, 'Name')['en']!r}, not {ENGLISH_NAME!r}")
    meta = ET.parse(os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")).getroot()
    for tag, key in META_TEXTS.items():
        texts = {e.get(XML_LANG, ""): (e.text or "").strip() for e in meta.findall(tag)}
        check(texts == entry_texts(entry, key),
              f"the metainfo's {tag} {texts} differs from the desktop entry's {key} "
              f"{entry_texts(entry, key)}")
    for key, suffix, _ in ENTRY_TEXTS:
        print(f"{key}[{suffix}]" if suffix else key, "=", entry_texts(entry, key)[suffix])


def program_of(root):
    """The installed program the desktop entry's Exec starts (found on the
    package's own bin folder, as on PATH after an install)."""
    exe = desktop_entry(root)["Exec"].split()[0]
    path = exe if os.path.isabs(exe) else os.path.join(root, "usr/bin", exe)
    check(os.access(path, os.X_OK), f"Exec {exe} is no installed program")
    dyn = run(["readelf", "-d", path]).stdout
    check("RPATH" not in dyn and "RUNPATH" not in dyn, f"{exe} has a library path:\n{dyn}")
    return path


def window_property(win, name):
    """The text of a window's property; xprop writes bytes it cannot show in the
    locale as octal escapes, which are undone here."""
    out = run(["xprop", "-id", win, "-notype", name]).stdout
    if "=" not in out:
        return None
    value = out.split("=", 1)[1].strip()
    return codecs.escape_decode(value.encode())[0].decode("utf-8")


def window_of(pid):
    """The process's mapped window titled with the product title, if any."""
    r = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)])
    for win in r.stdout.split():
        if window_property(win, "_NET_WM_NAME") == f'"{TITLE}"':
            return win
    return None


def files_in_use(pid):
    """Every file the process has mapped or open."""
    paths = set()
    with open(f"/proc/{pid}/maps") as f:
        paths.update(line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6)
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            paths.add(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return paths


def start_installed(program, entry, locale, away, trees):
    """Starts the installed program under `locale` with a fresh home and its
    working folder `away`, waits for its window, checks the window's class
    against the desktop `entry`'s StartupWMClass and that no file of `trees` is
    in use, then ends it."""
    env = Env()
    try:
        if locale == "C":
            for var in [v for v in env.vars if v.startswith("LC_")] + ["LANGUAGE"]:
                env.vars.pop(var, None)
            env.vars["LANG"] = "C"
        else:
            env.use_locale(locale)
        log = open(os.path.join(env.root, "stderr.txt"), "w+b")
        proc = subprocess.Popen([program], cwd=away, env=env.vars,
                                stdout=subprocess.DEVNULL, stderr=log)
        try:
            win = wait_until(f"the installed program's window under {locale}",
                             lambda: "exited" if proc.poll() is not None else window_of(proc.pid),
                             timeout=120)
            check(win != "exited", f"the installed program ended under {locale} before its window")
            # WM_CLASS = "instance", "class"
            classes = [p.strip().strip('"') for p in window_property(win, "WM_CLASS").split(",")]
            check(classes[-1] == entry["StartupWMClass"],
                  f"the window's class is {classes[-1]!r}, the desktop entry's StartupWMClass "
                  f"{entry['StartupWMClass']!r}")
            used = [p for p in files_in_use(proc.pid) if p.startswith(trees)]
            check(not used, f"the installed program uses the build tree: {used}")
            print(f"PASS started under {locale}: window {win}, class {classes[-1]}")
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            if proc.returncode not in (0, -15):
                log.seek(0)
                print(f"the program ended with {proc.returncode}:\n"
                      + log.read().decode(errors="replace")[-4000:])
            log.close()
    finally:
        env.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", required=True)
    a = ap.parse_args()
    build_dir = os.path.realpath(a.build_dir)
    source_dir = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    scratch = tempfile.mkdtemp(prefix="vorn-package-test-")
    try:
        deb = build_package(build_dir, os.path.join(scratch, "out"))
        check_control(deb)
        check_modes(deb)
        root = os.path.join(scratch, "root")
        check_contents(deb, root)
        validate(root)
        check_names_agree(root)
        check_languages(root)
        program = program_of(root)
        away = os.path.join(scratch, "away")
        os.makedirs(away)
        for locale in LOCALES:
            start_installed(program, desktop_entry(root), locale, away,
                            (build_dir + "/", source_dir + "/"))
    except AssertionError as e:
        print(f"FAIL {e}")
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS install.package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
