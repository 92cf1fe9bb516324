"""Small helpers for writing scene and prefab JSON by hand-sized pieces."""

import json
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

__all__ = ["REPO", "dump", "ref", "obj", "inst", "mesh", "shape", "ui", "text", "image", "button",
           "bind", "trigger_box", "solid_box", "r3", "vehicle_start", "objective_line", "LINE_WHEELS", "LINE_AIRCRAFT",
           "LINE_PALLET"]

# The HUD's objective line: what a step counts, in the words the wheel dots' caption goes with.
LINE_WHEELS = "Park with all four wheels inside the marked bay"
LINE_AIRCRAFT = "Taxi in until the whole aircraft is inside the stand"
LINE_PALLET = "Set the pallet down with all four corners inside the square"


# ---- JSON text: objects one key a line, short values on one line -----------------------

def _compact(v):
    return json.dumps(v, separators=(", ", ": "), ensure_ascii=False)


def dump(v, indent=0, width=110):
    pad = " " * indent
    one = _compact(v)
    if len(one) + indent <= width or not isinstance(v, (dict, list)) or not v:
        return one
    inner = " " * (indent + 2)
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v):
            # Long lists of scalars: wrap them, several a line.
            lines, line = [], ""
            for x in v:
                piece = _compact(x)
                if line and len(line) + len(piece) + 2 + indent + 2 > width:
                    lines.append(line + ",")
                    line = piece
                else:
                    line = line + ", " + piece if line else piece
            lines.append(line)
            return "[\n" + "\n".join(inner + l for l in lines) + "\n" + pad + "]"
        return "[\n" + ",\n".join(inner + dump(x, indent + 2, width) for x in v) + "\n" + pad + "]"
    parts = []
    for k, x in v.items():
        head = inner + json.dumps(k) + ": "
        one = _compact(x)
        if len(head) + len(one) <= width or not isinstance(x, (dict, list)) or not x:
            parts.append(head + one)
        else:
            parts.append(head + dump(x, indent + 2, width))
    return "{\n" + ",\n".join(parts) + "\n" + pad + "}"


def r3(v):
    """Rounds a vector for tidy files."""
    out = []
    for x in v:
        x = round(float(x), 3)
        out.append(int(x) if x == int(x) else x)
    return out


# ---- objects ----------------------------------------------------------------------------

def ref(i, component=None):
    return {"ref": i, "component": component} if component else {"ref": i}


def _transform(pos=None, rot=None, scale=None):
    t = {}
    if pos is not None:
        t["position"] = r3(pos)
    if rot is not None:
        t["rotation"] = {"euler": r3(rot)}
    if scale is not None:
        t["scale"] = r3(scale)
    return t


def obj(i, name=None, parent=None, pos=None, rot=None, scale=None, tag=None, active=True, comps=()):
    o = {"id": i, "name": name or i}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if parent:
        o["parent"] = parent
    t = _transform(pos, rot, scale)
    if t:
        o["transform"] = t
    if comps:
        o["components"] = [c for c in comps if c]
    return o


def inst(i, prefab, parent=None, pos=None, rot=None, name=None, tag=None, active=None, overrides=None):
    o = {"id": i, "prefab": prefab}
    if name:
        o["name"] = name
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if parent:
        o["parent"] = parent
    t = _transform(pos, rot)
    if t:
        o["transform"] = t
    if overrides:
        o["overrides"] = overrides
    return o


def mesh(kind, material, shadows=True):
    c = {"type": "MeshRenderer", "mesh": kind, "material": material}
    if not shadows:
        c["cast_shadows"] = False
    return c


def shape(i, kind, material, parent=None, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, name=None, active=True,
          extra=(), shadows=True):
    """A visual piece: a procedural mesh scaled to size."""
    return obj(i, name or i, parent, pos, rot, scale, active=active, comps=[mesh(kind, material, shadows)] + list(extra))


def vehicle_start(oid, name, parent, pose, y, vehicle, line=None):
    """Where a level puts a vehicle of its own (VehicleStart): pose is (x, z, yaw). With
    `line`, the objective line reads it from the level's start while that vehicle is out."""
    x, z, yaw = pose
    comps = [{"type": "VehicleStart", "vehicle": ref(vehicle, "VehicleController")}]
    if line:
        comps.append(objective_line(line, vehicle))
    return obj(oid, name, parent, (x, y, z), rot=(0, yaw, 0) if yaw else None, comps=comps)


def objective_line(words, vehicle=None):
    """Sets the HUD's objective line to `words` when its object comes out (only while
    `vehicle` is out, when given)."""
    c = {"type": "ObjectiveLine", "line": ref("objective_hint", "Text"), "words": words}
    if vehicle:
        c["vehicle"] = ref(vehicle, "VehicleController")
    return c


def trigger_box(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "is_trigger": True, "center": r3(center), "size": r3(size)}


def solid_box(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "center": r3(center), "size": r3(size)}


# ---- user interface ---------------------------------------------------------------------

def ui(i, parent, size, pos=(0, 0), anchor=(0.5, 0.5), pivot=None, name=None, active=True, comps=(),
       stretch=False):
    rt = {"type": "RectTransform", "anchor_min": list(anchor) if not stretch else [0, 0],
          "anchor_max": list(anchor) if not stretch else [1, 1], "size": list(size), "anchored_position": list(pos)}
    if pivot is not None:
        rt["pivot"] = list(pivot)
    return obj(i, name or i, parent, active=active, comps=[rt] + list(comps))


def text(s, size=24, color="#ffffff", align=None):
    c = {"type": "Text", "text": s, "font_size": size, "color": color}
    if align:
        c["alignment"] = align
    return c


def image(color="#ffffff", texture=None, fill=None, fill_method=None):
    c = {"type": "Image", "color": color}
    if texture:
        c["texture"] = texture
    if fill_method:
        c["fill_method"] = fill_method
    if fill is not None:
        c["fill_amount"] = fill
    return c


def bind(target, component, method, arg=None):
    b = {"target": ref(target, component), "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def button(i, parent, label, size, pos, on_click=(), anchor=(0.5, 0.5), color="#3d4a2a", text_color="#ffffff",
           font=26, name=None, active=True, interactable=True, on_press=(), on_release=(), pivot=None, back=False,
           default_focus=False):
    """A push button with a label child; returns the button object and its label. `back`:
    the panel's way back, pressed by Esc, Backspace and a gamepad's B. `default_focus`: the
    keys' focus when the panel comes up (a dialog's safe answer)."""
    b = {"type": "Button", "on_click": list(on_click)}
    if back:
        b["back"] = True
    if default_focus:
        b["default_focus"] = True
    if on_press:
        b["on_press"] = list(on_press)
    if on_release:
        b["on_release"] = list(on_release)
    if not interactable:
        b["interactable"] = False
    o = ui(i, parent, size, pos, anchor, pivot=pivot, name=name or i, active=active, comps=[image(color), b])
    label = ui(i + "_label", i, size, name=(name or i) + " Label", stretch=True, comps=[text(label, font, text_color)])
    label["components"][0]["size"] = [0, 0]
    return [o, label]
