#!/usr/bin/env python3
# A browser on the room display's page: a headless Chromium, driven through chromedriver
# with Selenium, opens the address it is given and, on each command read from stdin,
# reports what the page shows. It needs no display; Chromium gets a profile of its own in
# a temporary folder, and Chromium and chromedriver are killed however the script ends
# (end of input, "quit", SIGTERM, SIGINT, an error, or the script killed outright); the
# profile is removed unless the script was killed outright.
#
#   read_web_page.py URL [WIDTHxHEIGHT]
#
# Commands, one a line:
#   read          prints one line: "page" and a JSON object of what the page shows:
#                 remain, nextIn, nextText, speaking, state, remainCaption, nextInCaption,
#                 lostText, lang (the page's language) and lost (true while the
#                 "Connection lost" banner is shown)
#   shot PATH     saves a screenshot of the page as PNG at PATH, prints "shot PATH"
#   quit          ends the script
# The first line is "ready" once the room display's page has loaded, or
# "error<TAB>reason" (then the script exits with code 1). A command that fails prints
# "error<TAB>reason" and the script reads on.
#
# Needs Debian's chromium, chromium-driver and python3-selenium.

import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PR_SET_PDEATHSIG = 1

# Everything the page shows, read in one go so the figures belong to one moment.
READ_PAGE = """
const text = id => (document.getElementById(id) || {}).textContent || '';
const lost = document.getElementById('lost');
return {
  remain: text('remain'), nextIn: text('nextIn'), nextText: text('nextText'),
  speaking: text('speaking'), state: text('state'),
  remainCaption: text('remainCaption'), nextInCaption: text('nextInCaption'),
  lostText: text('lost'), lang: document.documentElement.lang,
  lost: !!lost && getComputedStyle(lost).display !== 'none'
        && document.body.classList.contains('lost'),
};
"""


def say(*fields):
    print("\t".join(fields), flush=True)


class Browser:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.profile = tempfile.mkdtemp(prefix="voxtide-page-")
        self.driver = None
        self.service = None
        self.guard = None

    def start(self):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in (
            "--headless=new",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-sync",
            "--no-proxy-server",
            # The page's clock of lost states runs on timers: a page that Chromium thinks
            # hidden must not have them slowed down.
            "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            "--hide-scrollbars",
            "--force-device-scale-factor=1",
            f"--window-size={self.width},{self.height}",
            f"--user-data-dir={self.profile}",
        ):
            options.add_argument(argument)
        # chromedriver and Chromium's processes join the process group of a guard, which
        # kills the group should this script be killed outright: the kernel sends the
        # guard SIGTERM as the script dies. Their home is the profile's folder, so nothing
        # is written to the user's.
        self.guard = subprocess.Popen(
            ["/bin/sh", "-c", "trap 'kill -KILL 0' TERM; while :; do sleep 1; done"],
            process_group=0,
            preexec_fn=die_with_parent,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
        )
        env = dict(os.environ, HOME=self.profile)
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("XDG_CACHE_HOME", None)
        self.service = Service(executable_path=CHROMEDRIVER, env=env, popen_kw={"process_group": self.guard.pid})
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_script_timeout(10)
        self.driver.set_page_load_timeout(30)

    def open(self, url):
        self.driver.get(url)
        if not self.driver.execute_script("return !!document.getElementById('remain');"):
            raise RuntimeError("no room display at " + url)
        # The window's outer size may differ from the page's: the page gets the size asked for.
        inner = self.driver.execute_script("return [window.innerWidth, window.innerHeight];")
        if inner != [self.width, self.height]:
            outer = self.driver.get_window_size()
            self.driver.set_window_size(
                outer["width"] + self.width - inner[0], outer["height"] + self.height - inner[1]
            )

    def read(self):
        return self.driver.execute_script(READ_PAGE)

    def shot(self, path):
        if not self.driver.save_screenshot(path):
            raise RuntimeError("the screenshot was not saved")

    def close(self):
        try:
            if self.driver is not None:
                self.driver.quit()
        except Exception:  # noqa: BLE001 - ending anyway
            pass
        if self.guard is not None:
            try:
                os.killpg(self.guard.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.guard.wait()
            process = getattr(self.service, "process", None)
            if process is not None:
                process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def die_with_parent():
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def reason(error):
    """The first line of an error's message: Selenium's carry a stack trace after it."""
    lines = [line.strip() for line in str(error).splitlines() if line.strip()]
    return lines[0].removeprefix("Message: ") if lines else type(error).__name__


def on_signal(number, _frame):
    raise SystemExit(128 + number)


def main():
    if len(sys.argv) not in (2, 3):
        say("error", "usage: read_web_page.py URL [WIDTHxHEIGHT]")
        return 2
    width, height = 1280, 720
    if len(sys.argv) == 3:
        width, height = (int(n) for n in sys.argv[2].lower().split("x"))
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    browser = Browser(width, height)
    try:
        try:
            browser.start()
            browser.open(sys.argv[1])
        except Exception as error:  # noqa: BLE001 - reported to the caller
            say("error", reason(error))
            return 1
        say("ready")
        for line in sys.stdin:
            command, _, argument = line.strip().partition(" ")
            try:
                if command == "read":
                    say("page", json.dumps(browser.read(), ensure_ascii=False))
                elif command == "shot":
                    browser.shot(argument)
                    say("shot", argument)
                elif command == "quit":
                    break
                elif command:
                    say("error", "unknown command: " + command)
            except Exception as error:  # noqa: BLE001 - reported to the caller
                say("error", reason(error))
        return 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
