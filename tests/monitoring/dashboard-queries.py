#!/usr/bin/python3
"""The shipped Grafana dashboard's queries, with Grafana's variables filled in.

  dashboard-queries.py DASHBOARD rules FILE         a rules file, one recording rule per query,
                                                    for `promtool check rules` to parse them
  dashboard-queries.py DASHBOARD names METRICS      every metric a query names is in METRICS
                                                    (a scrape of serve's /metrics) or is `up`
  dashboard-queries.py DASHBOARD query URL INSTANCE MODULE...
                                                    each query answers with data from the
                                                    Prometheus at URL, for every module
"""
import json
import re
import sys
import urllib.parse
import urllib.request

KEYWORDS = {"by", "without", "on", "ignoring", "group_left", "group_right", "bool", "and", "or",
            "unless", "offset", "inf", "nan", "atan2"}


def queries(dashboard):
    """(where, expression) for every panel target and every query variable's selector."""
    found = []

    def walk(panels):
        for p in panels:
            for t in p.get("targets", []):
                found.append(("panel %r %s" % (p["title"], t["refId"]), t["expr"]))
            walk(p.get("panels", []))
    walk(dashboard["panels"])
    for v in dashboard["templating"]["list"]:
        if v["type"] != "query":
            continue
        m = re.fullmatch(r"label_values\((.+),\s*(\w+)\)", v["query"])
        if not m:
            sys.exit("variable %s: not label_values(SELECTOR, LABEL): %s" % (v["name"], v["query"]))
        found.append(("variable " + v["name"], m.group(1)))
    return found


def fill(expr, instance, module, rate_interval):
    for name, value in (("__rate_interval", rate_interval), ("__interval", rate_interval),
                        ("__range", rate_interval), ("instance", instance), ("module", module)):
        expr = expr.replace("${%s}" % name, value).replace("$" + name, value)
    if "$" in expr:
        sys.exit("a variable left unfilled: " + expr)
    return expr


def metric_names(expr):
    """The metric names an expression selects: strings, label matchers, ranges, grouping
    lists, numbers and durations, function names and keywords taken out."""
    e = re.sub(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'|`[^`]*`', '""', expr)
    e = re.sub(r"\{[^}]*\}", " ", e)
    e = re.sub(r"\[[^\]]*\]", " ", e)
    e = re.sub(r"\b(by|without|on|ignoring|group_left|group_right)\s*\([^)]*\)", " ", e)
    e = re.sub(r"(?<![\w:])\d+(\.\d+)?(e[+-]?\d+)?(ms|[smhdwy])?\b", " ", e)
    names = set()
    for m in re.finditer(r"[A-Za-z_:][\w:]*", e):
        if re.match(r"\s*\(", e[m.end():]) or m.group(0).lower() in KEYWORDS:
            continue
        names.add(m.group(0))
    return names


def main():
    dashboard = json.load(open(sys.argv[1]))
    mode = sys.argv[2]
    found = queries(dashboard)
    if not found:
        sys.exit("no queries in the dashboard")
    if mode == "rules":
        rules = [{"record": "dashboard:query%d" % i, "expr": fill(e, "cab1:9810", "K1", "1m")}
                 for i, (_, e) in enumerate(found)]
        with open(sys.argv[3], "w") as f:
            json.dump({"groups": [{"name": "dashboard", "rules": rules}]}, f, indent=1)
        print("%d queries" % len(rules))
    elif mode == "names":
        exported = set(re.findall(r"^# TYPE (\S+) ", open(sys.argv[3]).read(), re.M))
        if not exported:
            sys.exit("no metric in " + sys.argv[3])
        bad = []
        for where, e in found:
            names = metric_names(e)
            if not names:
                bad.append("%s names no metric: %s" % (where, e))
            # up: Prometheus' own series of the scrape, whether serve answered.
            bad += ["%s: %s is not exported" % (where, n) for n in sorted(names - exported - {"up"})]
        if bad:
            sys.exit("\n".join(bad))
        print("%d queries name only %s" % (len(found), ", ".join(sorted(exported | {"up"}))))
    elif mode == "query":
        url, instance, modules = sys.argv[3], sys.argv[4], sys.argv[5:]
        bad = []
        for module in modules:
            for where, e in found:
                q = fill(e, instance, module, "10s")
                answer = json.load(urllib.request.urlopen(
                    url + "/api/v1/query?" + urllib.parse.urlencode({"query": q})))
                if answer["status"] != "success" or not answer["data"]["result"]:
                    bad.append("%s for %s: no data for %s: %s" % (where, module, q, answer))
        if bad:
            sys.exit("\n".join(bad))
        print("%d queries answered for %s" % (len(found), " ".join(modules)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
