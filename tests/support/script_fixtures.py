"""The script translation tests' mission, written into the folder argv[1].

  script.qdp   level_writer's rich proto-level: six gates (four of them doors),
               two patches, two buildings, one light zone
  script.qdm   two script points and one script zone (chunk "SCRP")
  ways.qdm     two patrol paths (chunk "PWAY" version 2)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_writer import box, rich_proto, scripts  # noqa: E402
from pway_fixtures import pway, waypoint  # noqa: E402


def mission():
    return scripts([(100, 120, 0, 0), (30, 40, 0, 0)], [(box(10, 10, 30, 30), 5, 0, None)])


def ways():
    return pway([[waypoint(50, 50), waypoint(60, 60)], [waypoint(70, 70)]])


def main(folder):
    for name, data in (('script.qdp', rich_proto()), ('script.qdm', mission()), ('ways.qdm', ways())):
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
