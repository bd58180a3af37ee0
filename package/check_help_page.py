#!/usr/bin/env python3
"""help.htm in headless Chromium: it loads with no console message, no error and no request but
the page itself (one self-contained file, its pictures in it as data: addresses, each of which
must show); every in-page link leads to an element of the page;
the only link that leaves the page is the update page; there are no scripts. Keeps a screenshot
of the whole page.

Chromium is driven through its DevTools protocol over a pipe. It may reach nothing but the page:
every host name resolves to nothing and every proxied request goes to a closed port on 127.0.0.1.

Usage: check_help_page.py HELP_HTM SCREENSHOT_PNG FRM_TRAY_H, the last the header that holds the
update page's address (kUpdatePageAddress). Exits non-zero when a check fails.
"""
import base64
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The end-to-end harness, on PYTHONPATH through scripts/wine_env.sh.
from harness import check, report


class DevTools:
    """A headless Chromium and its DevTools pipe: commands go in on fd 3, answers come from fd 4."""

    def __init__(self, profile):
        cmd_read, self._cmd = os.pipe()
        self._answers, answer_write = os.pipe()

        def plumb():
            # Through spare numbers first, so that one pipe end already at 3 or 4 is not clobbered.
            # Only these two become inheritable; every other descriptor of ours is close-on-exec.
            a, b = os.dup(cmd_read), os.dup(answer_write)
            os.dup2(a, 3)
            os.dup2(b, 4)

        browser = shutil.which("chromium") or shutil.which("chromium-browser")
        self.proc = subprocess.Popen(
            [browser, "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
             f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-extensions", "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
             "--hide-scrollbars", "about:blank"],
            preexec_fn=plumb, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(cmd_read)
        os.close(answer_write)
        self._next = 0
        self._buffer = b""
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("Chromium did not answer")
            chunk = os.read(self._answers, 1 << 20)
            if not chunk:
                raise EOFError("Chromium closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, timeout=60, **params):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._cmd, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=60):
        deadline = time.monotonic() + timeout
        for event in self.events:
            if event.get("method") == method:
                return event
        while True:
            event = self._read_message(deadline)
            self.events.append(event)
            if event.get("method") == method:
                return event

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:  # already gone: nothing left to close
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


# Run in the page: every in-page link and whether its target exists, every link that leaves the
# page, and what the page would fetch or run.
INSPECT = """JSON.stringify({
  local: [...document.querySelectorAll('a[href^="#"]')].map(a => {
    const id = decodeURIComponent(a.getAttribute('href').slice(1));
    return [a.getAttribute('href'), id === '' || document.getElementById(id) !== null];
  }),
  outside: [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href'))
             .filter(h => !h.startsWith('#')),
  scripts: document.querySelectorAll('script').length,
  handlers: [...document.querySelectorAll('*')].filter(e => [...e.attributes].some(x => x.name.startsWith('on'))).length,
  fetched: [...document.querySelectorAll('[src], link[href], object, embed, iframe')]
             .filter(e => !(e.tagName === 'IMG' && (e.getAttribute('src') || '').startsWith('data:image/png;base64,')))
             .length,
  pictures: [...document.images].map(i => [i.id, i.naturalWidth, i.naturalHeight]),
  styleSheets: document.querySelectorAll('style, link[rel~="stylesheet"]').length,
  urlsInStyles: [...document.querySelectorAll('[style]')].filter(e => /url\\(|@import/.test(e.getAttribute('style'))).length,
  title: document.title,
  lang: document.documentElement.lang,
  height: document.documentElement.scrollHeight,
})"""


def main():
    page, screenshot, header = sys.argv[1], sys.argv[2], sys.argv[3]
    update_page = re.search(r'kUpdatePageAddress\s*=\s*"([^"]+)"', open(header, encoding="utf-8").read()).group(1)
    url = pathlib.Path(os.path.abspath(page)).as_uri()
    profile = tempfile.mkdtemp(prefix="vantelo-help-chromium-")
    browser = DevTools(profile)
    try:
        targets = browser.call("Target.getTargets")["targetInfos"]
        target = next(t["targetId"] for t in targets if t["type"] == "page")
        session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(f"{domain}.enable", session)
        browser.call("Emulation.setDeviceMetricsOverride", session, width=1000, height=900,
                     deviceScaleFactor=1, mobile=False)
        nav = browser.call("Page.navigate", session, url=url)
        check("errorText" not in nav, f"Chromium opens {url} ({nav.get('errorText', 'ok')})")
        browser.wait_event("Page.loadEventFired")
        time.sleep(0.3)  # messages logged right after the load event still arrive
        facts = json.loads(browser.call("Runtime.evaluate", session, expression=INSPECT,
                                        returnByValue=True)["result"]["value"])
        shot = browser.call("Page.captureScreenshot", session, format="png", captureBeyondViewport=True,
                            clip={"x": 0, "y": 0, "width": 1000, "height": facts["height"], "scale": 1})
        with open(screenshot, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        browser.call("Runtime.evaluate", session, expression="0")  # collects any late events
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)

    events = [e for e in browser.events if e.get("sessionId") == session]
    console = [e["params"] for e in events if e["method"] in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown")]
    logged = [e["params"]["entry"] for e in events if e["method"] == "Log.entryAdded"
              and e["params"]["entry"]["level"] in ("error", "warning")]
    # A picture the page carries in itself (a data: address) is no request of anything else.
    requests = [e["params"]["request"]["url"] for e in events if e["method"] == "Network.requestWillBeSent"
                and not e["params"]["request"]["url"].startswith("data:")]
    failed = [e["params"] for e in events if e["method"] == "Network.loadingFailed"]
    check(not console and not logged, f"the console stays empty (messages: {console + logged})")
    check(requests == [url] and not failed, f"the page fetches nothing but itself (requests: {requests}, failed: {failed})")
    broken = [href for href, ok in facts["local"] if not ok]
    check(len(facts["local"]) >= 10 and not broken,
          f"every in-page link resolves ({len(facts['local'])} links, broken: {broken})")
    check(facts["outside"] and all(h == update_page for h in facts["outside"]),
          f"the only link out of the page is the update page ({sorted(set(facts['outside']))})")
    check(facts["scripts"] == 0 and facts["handlers"] == 0, "no scripts and no event handlers")
    check(facts["fetched"] == 0 and facts["styleSheets"] == 0 and facts["urlsInStyles"] == 0,
          "styles inline, nothing embedded from elsewhere")
    check(facts["pictures"] and all(w > 0 and h > 0 for _, w, h in facts["pictures"]),
          f"the pictures the page carries in itself show ({facts['pictures']})")
    check(facts["lang"] == "zh-CN" and "使用帮助" in facts["title"], f"a Chinese page: \"{facts['title']}\"")
    print(f"     screenshot {screenshot}: 1000 x {facts['height']} pixels")
    return report()


if __name__ == "__main__":
    sys.exit(main())
