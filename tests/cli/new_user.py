"""What the tests that try the program as a new user share: a scratch
folder with a home of its own that has no desktop folder, as on a fresh
machine, and a list of failures told as they come."""
import os
import shutil


class NewUser:
    def __init__(self, argv):
        """From BIN_DIR SOURCE_DIR WORK_DIR: the program, the source tree and
        an emptied scratch folder with `home` in it."""
        bin_dir, self.source, self.work = (os.path.abspath(a) for a in argv[1:4])
        self.program = os.path.join(bin_dir, "pellitrane")
        shutil.rmtree(self.work, ignore_errors=True)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        self.env.pop("XDG_DESKTOP_DIR", None)
        self.failures = []

    def fail(self, text):
        self.failures.append(text)
        print("FAIL: " + text)

    def finish(self, passed):
        """The exit status, after checking that nothing made ~/Desktop."""
        if os.path.exists(os.path.join(self.home, "Desktop")):
            self.fail("a command made ~/Desktop")
        print(f"{len(self.failures)} failures" if self.failures else passed)
        return 1 if self.failures else 0

